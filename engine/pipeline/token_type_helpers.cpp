/*
 * Sorts tokens and words into the broad kinds that pipeline stages branch on. Most answers come
 * from the type number alone; the punctuation and blank tests also look up the text of a Word in
 * the token store, since the type can't tell a comma or white space from a real word. No state is
 * kept.
 */
#include "engine/pipeline/token_type_helpers.h"

#include <algorithm>
#include <array>

#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_table.h"
#include "engine/pipeline/wide_char_classes.h"

namespace mv {

bool IsTextTokenType(std::uint32_t type) {
    // Types 26 and 31 fall in the gaps between the ranges, so both give false, as do 0 to 2.
    return (type >= 3 && type <= 25) || (type >= 27 && type <= 30) || (type >= 32 && type <= 34);
}

bool IsPunctuationToken(Token token, const TokenTextStore& store) {
    std::uint32_t type = TokenTypeOf(token);
    if (type < 5 || type > 30) {
        return false;
    }
    // A Word passes only as a lone comma. A failed text lookup gives false, whatever the flag
    // holds.
    if (type == tokentype::Word) {
        bool comma = false;
        return store.TextEquals(token, u",", &comma) && comma;
    }
    return type <= 18 || type == tokentype::Bullet || type == tokentype::SingleOpenQuote ||
           type == tokentype::SingleCloseQuote || type == tokentype::Colon;
}

bool IsBlankToken(Token token, const TokenTextStore& store) {
    switch (TokenTypeOf(token)) {
    case tokentype::Newline:
    case tokentype::Space:
    case tokentype::Tab:
        return true;
    case tokentype::Word: {
        const char16_t* text = nullptr;
        if (!store.GetText(token, &text)) {
            return false;
        }
        std::u16string_view view(text);
        // A Word with empty text also counts as blank, because all_of is true for an empty range.
        return std::all_of(view.begin(), view.end(), IsUnicodeSpace);
    }
    default:
        return false;
    }
}

bool IsPOSStartTagType(std::uint32_t type) {
    // Start and end tags alternate from kFirstPOSTagType: offset 0 is a start tag, offset 1 an end
    // tag, offset 2 the next start. The range test comes first, so the unsigned subtraction can't
    // wrap.
    return type >= kFirstPOSTagType && type <= kLastPOSTagType && (type - kFirstPOSTagType) % 2 == 0;
}

bool IsPOSEndTagType(std::uint32_t type) {
    return type >= kFirstPOSTagType && type <= kLastPOSTagType && (type - kFirstPOSTagType) % 2 == 1;
}

bool IsPOSTagType(std::uint32_t type) { return IsPOSStartTagType(type) || IsPOSEndTagType(type); }

std::uint16_t POSCodeOfTagType(std::uint32_t type) {
    if (!IsPOSTagType(type)) {
        return 0x0082;
    }
    return kPOSCodesOfTagTypes[type - kFirstPOSTagType];
}

bool IsDayOrMonthName(std::string_view narrow) {
    static constexpr std::array<std::string_view, 19> kNames = {
        "Sunday",  "Monday",   "Tuesday", "Wednesday", "Thursday", "Friday",    "Saturday",
        "January", "February", "March",   "April",     "May",      "June",      "July",
        "August",  "September", "October", "November", "December"};
    return std::find(kNames.begin(), kNames.end(), narrow) != kNames.end();
}

bool IsAllUpperCaseAscii(std::string_view narrow) {
    // An empty string gives true; callers that need at least one letter must test for that
    // themselves.
    return std::all_of(narrow.begin(), narrow.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace mv
