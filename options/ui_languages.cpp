/*
 * Maps between stored language names, the system locale, help folders and the editor's two
 * language indexes. The functions share no state, and what is not recognised as Japanese falls
 * back to English, except that an unknown index has no name.
 */
#include "options/ui_languages.h"

#include <algorithm>
#include <cctype>

#include "platform/win32/language.h"
#include "platform/win32/types.h"

namespace mv::options {

namespace {
constexpr WORD kJapanesePrimaryLanguage = 17;
}

int UILanguageIndexForName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "japanese" ? 1 : 0;
}

std::string UILanguageNameForIndex(int index) {
    switch (index) {
        case 0:
            return "English";
        case 1:
            return "Japanese";
        default:
            return {};
    }
}

int SystemUILanguageIndex() {
    // PRIMARYLANGID keeps the low ten bits and drops the country part: 0x0411 for Japanese in
    // Japan gives 0x11, which is 17.
    return PRIMARYLANGID(static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF)) == kJapanesePrimaryLanguage ? 1 : 0;
}

std::string HelpFolderName(int index) { return index == 1 ? "Help_J" : "Help_E"; }

}  // namespace mv::options
