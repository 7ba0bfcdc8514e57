#pragma once
// Classes of part-of-speech codes and the gross part of speech of a code.

#include <cstdint>

namespace mv {

// Codes from here on are the parser's phrase categories: members of no class.
inline constexpr int kFirstPhraseCategoryCode = 15000;

inline constexpr int kPOSClassCount = 42;

// Gross parts of speech (the class numbers GrossPOSOfCode answers).
enum GrossPOS : std::int16_t {
    kGrossNone = -1,
    kGrossNoun = 27,
    kGrossVerb = 28,
    kGrossAdjective = 29,
    kGrossAuxiliary = 30,
    kGrossPrepositionalPhrase = 31,
    kGrossAdverb = 32,
    kGrossPreposition = 33,
    kGrossConjunction = 34,
    kGrossInterjection = 35,
};

// Whether a code belongs to class posClass (0-41). With restrict set only
// rows of attribute 0 count, or with restrictToFlagged also set only rows of
// another attribute; the built-in rows all have attribute 0.
bool IsPOSCodeInClass(int posClass, int code, bool restrict = false, bool restrictToFlagged = false);

// One of the GrossPOS values.
std::int16_t GrossPOSOfCode(int code);

}  // namespace mv
