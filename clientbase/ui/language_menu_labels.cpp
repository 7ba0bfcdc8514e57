/*
 * Builds the menu text of a language: its table row supplies the label, and the interface language
 * decides how the direction is worded around it.
 */
#include "clientbase/ui/language_menu_labels.h"

#include "clientbase/ui/language_menu_labels_data.h"

namespace mv::client {

std::string LanguageMenuLabel(const std::string& language, bool source, int uiLanguage) {
    const language_menu_labels::LabelRow* row = nullptr;
    for (int i = 0; i < language_menu_labels::kLabelCount; ++i) {
        // The loop runs to the end, so the last of several equal rows would win.
        if (language == language_menu_labels::kLabels[i].language) row = &language_menu_labels::kLabels[i];
    }
    switch (uiLanguage) {
        case 0:
            return (source ? "From " : "To ") + (row ? std::string(row->english) : language);
        case 1:
            // The accelerator follows the particle, which is why it is a column apart from the
            // name; without a row there is none.
            return (row ? std::string(row->japanese) : language) + (source ? "から" : "へ") +
                   (row ? row->japaneseAccelerator : "");
        default:
            return row ? std::string(row->spanish) : language;
    }
}

}  // namespace mv::client
