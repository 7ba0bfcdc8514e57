#pragma once
// Feature sets of chart constituents: up to three segments of grammatical
// features, each a short bit vector of one segment type. Dictionary readings
// give them as text (one character per feature); the chart keeps them in the
// compact form (a header word naming the three segment types, then the
// segments' words) in each cell's byte store, addressed by offset.

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/analysis/feature_tables_data.h"

namespace mv {

struct GrammarTables;
struct GrammarRule;

inline constexpr int kFreeValueSegmentType = 15;
// Header word plus the three segments' words (at most 8 each).
inline constexpr int kFeatureStringMaxWords = 25;
using FeatureWords = std::array<std::uint16_t, kFeatureStringMaxWords>;

// One result slot of a feature program: a segment type and its words.
struct FeatureVector {
    std::uint16_t type = 0;
    std::array<std::uint16_t, 8> words{};
};
using FeatureVectors = std::array<FeatureVector, 3>;

const FeatureSegmentType& FeatureSegmentTypeOf(int type);
const FeatureRecord& FeatureRecordAt(int index);
int FeatureRecordCount();
// The segment type of segment k (0-2) of a category: parts of speech from the
// category types table, the grammar's phrase categories from the grammar.
int SegmentTypeOfCategory(int category, int segment, const GrammarTables* grammar = nullptr);

// Word-valued features (prepositions and prepositional expressions): a
// process-wide map from name to 16-bit id. Id 0 is the bad value; the
// built-in names hold 1-186; names met later get the next ids.
class FreeValueRegistry {
public:
    static FreeValueRegistry& Instance();

    // Adds the name when absent. When every id is taken the answer is 0.
    std::uint16_t IdOf(std::string_view name);
    // The empty text for an id without a name.
    std::string NameOf(std::uint16_t id) const;

private:
    FreeValueRegistry();

    mutable std::mutex lock_;
    std::unordered_map<std::string, std::uint16_t> ids_;
    std::vector<std::string> names_;
};

namespace FeatureString {

// Length in words (header included) of a string; 0 for none.
int Length(const std::uint16_t* string);
int SegmentType(const std::uint16_t* string, int segment);
// The words of a segment (the earlier segments skipped by their lengths).
const std::uint16_t* Segment(const std::uint16_t* string, int segment);

// Parses one segment text of type `type` into `out`; returns its word count.
int ParseSegmentText(std::uint16_t* out, std::string_view text, int type);
// Builds a string from up to three segment texts (the grammar codes of a
// reading) with the category's segment types; false when it has no features.
bool FromTexts(int category, const std::array<std::string_view, 3>& texts, FeatureWords& out);

// The string at an offset of a cell's store; null for offset 0. Inline:
// the parser's inner loops call it for every daughter.
inline const std::uint16_t* At(const std::uint8_t* store, std::uint16_t offset) {
    if (offset == 0 || store == nullptr) return nullptr;
    return reinterpret_cast<const std::uint16_t*>(store + offset);
}
// Appends a string to a cell's store (grown as needed) and returns its
// offset; the first string of a store is at offset 2. A store that already
// holds 65,000 bytes throws HitLimitException.
std::uint16_t Store(const std::uint16_t* string, std::uint8_t*& store, std::uint16_t& capacity,
                    std::uint16_t& used);

// Order of packed entries: no string first, then by header word, then word
// by word.
int Compare(const std::uint16_t* a, const std::uint16_t* b);

// One character per feature of the segment ('_' for a code without a value);
// a free value gives its name, an absent segment the empty text.
std::string RenderSegment(const std::uint16_t* string, int segment);

// The value character of the named feature of a segment, as RenderSegment
// writes it; 0 when the segment has no such feature.
char FeatureCharacter(const std::uint16_t* string, int segment, std::string_view name);

// A feature name found once in each segment type's records: FeatureCharacter
// without the search by name, for callers that ask every pair of daughters.
class NamedFeature {
public:
    explicit NamedFeature(std::string_view name);
    // What FeatureCharacter(string, segment, name) answers.
    char Of(const std::uint16_t* string, int segment) const;

private:
    // Per segment type: the record's index, -1 when the type has no such feature.
    std::array<int, 16> records_{};
};

// The features of a new constituent from a program's result vectors and the
// rule's output constraints; false when it has none.
bool FromVectors(const FeatureVectors& vectors, const GrammarRule& rule, const GrammarTables& grammar,
                 FeatureWords& out);

}  // namespace FeatureString

namespace FeatureConstraint {

// Test and TestUnion for constraints not all 0.
bool TestConstrained(const GrammarTables& grammar, const std::uint16_t constraints[3], const std::uint16_t* string,
                     bool full);

// Full test of three constraints (indexes into the grammar's constraint
// table, 0 = none) against a string; a string without features passes only
// when all three are 0. Inline: many rules constrain a daughter not at all,
// and the parser asks for every pair of daughters.
inline bool Test(const GrammarTables& grammar, const std::uint16_t constraints[3], const std::uint16_t* string) {
    return (constraints[0] | constraints[1] | constraints[2]) == 0 || TestConstrained(grammar, constraints, string, true);
}
// Only the required masks, against the union of a group's strings.
inline bool TestUnion(const GrammarTables& grammar, const std::uint16_t constraints[3], const std::uint16_t* string) {
    return (constraints[0] | constraints[1] | constraints[2]) == 0 ||
           TestConstrained(grammar, constraints, string, false);
}

}  // namespace FeatureConstraint

namespace FeatureProgram {

// Operation word fields.
constexpr int SecondSegment(std::uint16_t op) { return op & 3; }
constexpr int FirstSegment(std::uint16_t op) { return (op >> 5) & 3; }
constexpr int Operation(std::uint16_t op) { return (op >> 7) & 31; }
constexpr int Kind(std::uint16_t op) { return (op >> 12) & 7; }
constexpr std::uint16_t Word(int kind, int operation, int first, int second) {
    return static_cast<std::uint16_t>((kind << 12) | (operation << 7) | (first << 5) | second);
}
// Operand words that follow an operation word.
int OperandCount(std::uint16_t op);

// Runs the rule's feature operations on the daughters' strings (the second
// is null for a unary rule); false when the rule does not apply.
bool Run(FeatureVectors& vectors, const GrammarRule& rule, const GrammarTables& grammar,
         const std::uint16_t* first, const std::uint16_t* second);

}  // namespace FeatureProgram

}  // namespace mv
