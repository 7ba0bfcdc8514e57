#pragma once
// The items of a markup-scheme text, as its scanner delivers them.

#include <cstdint>

namespace mv {

enum class MarkupSchemeItem : std::int32_t {
    None = 0,
    UnrecognisedStartElement = 1,  // "<" up to and including its ">"
    UnrecognisedEndElement = 2,    // "</" up to and including its ">"
    EndOfInput = 3,
    Comment = 4,
    WhiteSpace = 5,
    Word = 6,
    SchemeHeader = 7,
    TagStart = 8,
    TagEnd = 9,
    CanContainStart = 10,
    CanContainEnd = 11,
    RequiredContainersStart = 12,
    RequiredContainersEnd = 13,
    DontCopyAttributesStart = 14,
    DontCopyAttributesEnd = 15,
    TranslateAttributesStart = 16,
    TranslateAttributesEnd = 17,
    CharRef = 18,
};

}  // namespace mv
