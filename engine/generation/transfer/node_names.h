#pragma once
// The names the generation passes test on a node: its grammar category, its
// Japanese category, the key of its dictionary entry and of its base form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

struct GenerationNode;

// Category codes named by the passes (the grammar's category-name table).
enum NamedCategory : std::int32_t {
    kCat5Skip = 1,
    kCatAcc = 2,
    kCatADJP = 4,
    kCatADVONLY = 6,
    kCatADVP = 7,
    kCatAUX = 9,
    kCatBE = 10,
    kCatBUT = 11,
    kCatCLOSEQ = 13,
    kCatDECINUMBER = 15,
    kCatDe = 16,  // "<de>"
    kCatE = 18,   // "<e>"
    kCatGLOM = 19,
    kCatGONE = 21,
    kCatN = 22,
    kCatNCOMP = 23,
    kCatNEG = 24,
    kCatNom = 25,
    kCatNP = 26,
    kCatOPENQ = 28,
    kCatPast = 29,
    kCatPREP = 31,
    kCatPresent = 32,
    kCatQ1 = 35,
    kCatQCOMP = 36,
    kCatRAWCAPSEQ = 37,
    kCatRCOMP = 41,
    kCatS = 42,
    kCatS1 = 45,
    kCatTns = 46,
    kCatT = 47,   // "<t>"
    kCatT2 = 48,  // "<t2>"
    kCatT3 = 49,  // "<t3>"
    kCatT4 = 50,  // "<t4>"
    kCatVPI = 53,
};

// Codes from here on are the parser's own categories: no name of their own.
inline constexpr std::int32_t kFirstInternalCategory = 15000;

// The category's name; codes without a name read as "<<BAD>>".
std::string_view CategoryNameOf(std::int32_t code);
// The code of an exactly equal name; 0 when no category has it.
std::int32_t CategoryCodeOfName(std::string_view name);
// The name of a Japanese category number; "" outside the table.
std::string_view JapaneseCategoryNameOf(std::int32_t category);
// The number of an exactly equal Japanese category name; 0 when absent.
std::int32_t JapaneseCategoryCodeOfName(std::string_view name);

// Null without an entry pair.
std::optional<std::string> EntryKeyOf(const GenerationNode& node);
std::optional<std::string> BaseFormKeyOf(const GenerationNode& node);

// The four categories that pattern searches pass over.
bool IsPassedOverCategory(std::int32_t code);

// Shift-JIS: the value ends with the suffix and the suffix starts on a
// character boundary of the value.
bool SjisEndsWithOnBoundary(std::string_view value, std::string_view suffix);
// Number of bytes of the character at text[i] (1 or 2).
std::size_t SjisCharLength(std::string_view text, std::size_t i);

}  // namespace mv
