#pragma once
// The generated table behind code_page_names.h (see generate_code_page_names.py).

namespace mv::code_page_names {

struct NameRow {
    const char* key;      // the code-page number as text
    const char* name[3];  // English, Japanese, Spanish
};

extern const NameRow kNames[];
extern const int kNameCount;

}  // namespace mv::code_page_names
