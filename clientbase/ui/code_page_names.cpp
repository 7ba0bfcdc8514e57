/*
 * Turns language words, code-page numbers and interface-language numbers into character sets and
 * display names. Input that matches nothing gets a fallback, such as charset 0 or the bare
 * code-page text, and not an error.
 */
#include "clientbase/ui/code_page_names.h"

#include "clientbase/ui/code_page_names_data.h"

namespace mv::client {

int CharsetForLanguage(const std::string& language) {
    if (language == "Japanese") return kShiftJisCharset;
    if (language == "Korean") return kHangulCharset;
    if (language == "Arabic") return kArabicCharset;
    if (language == "Chinese") return kChineseBig5Charset;
    if (language == "Russian") return kRussianCharset;
    return kAnsiCharset;
}

std::string CodePageDisplayName(const std::string& codePage, int language) {
    // Any value but 0 and 1, negative ones included, takes the Spanish column, whereas
    // MenuLanguageName falls back to English.
    const int column = language == 0 || language == 1 ? language : 2;
    for (int i = 0; i < code_page_names::kNameCount; ++i) {
        const code_page_names::NameRow& row = code_page_names::kNames[i];
        if (codePage == row.key) return codePage + "  " + row.name[column];
    }
    return codePage;
}

std::string MenuLanguageName(int language) {
    switch (language) {
        case 1:
            return "Japanese";
        case 2:
            return "Spanish";
        default:
            return "English";
    }
}

std::string IntToString(int value) { return std::to_string(value); }

}  // namespace mv::client
