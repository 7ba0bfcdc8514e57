#pragma once
// The generated table behind engine_chooser.cpp (see generate_language_menu_labels.py).

namespace mv::language_menu_labels {

struct LabelRow {
    const char* language;
    const char* english;
    const char* japanese;
    const char* japaneseAccelerator;
    const char* spanish;
};

extern const LabelRow kLabels[];
extern const int kLabelCount;

}  // namespace mv::language_menu_labels
