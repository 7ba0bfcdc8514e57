#pragma once
// The compiled parse grammar: category index, right-neighbour lists, rules
// with their constraints and feature programs, preference and comma tables,
// and the semantic code tables. data/grammar/compile_grammar.py emits one
// GrammarTablesSource per grammar source; the tables are built from it once.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mv {

// Categories below this are named in the part-of-speech table.
inline constexpr int kFirstGrammarCategory = 2085;
// From here up: the grammar's intermediate categories (no unary rules, never
// pruned).
inline constexpr int kFirstIntermediateCategory = 15000;
inline constexpr int kGrammarCategoryCount = 30900;

struct CategoryIndexRecord {
    std::uint16_t firstRule = 0;
    std::uint16_t unary[2] = {};   // per variant
    std::uint16_t binary[2] = {};  // per variant
    // Word offsets of the right-neighbour runs per variant; 0xFFFF = none.
    std::uint16_t neighbours[2] = {0xFFFF, 0xFFFF};

    // First rule of a block: unary v0, binary v0, unary v1, binary v1.
    std::uint32_t UnaryStart(int variant) const {
        return firstRule + (variant ? unary[0] + binary[0] : 0);
    }
    std::uint32_t BinaryStart(int variant) const { return UnaryStart(variant) + unary[variant]; }
};

struct GrammarRule {
    static constexpr std::uint8_t kVariant = 0x01;
    static constexpr std::uint8_t kMarkedSpanOnly = 0x20;
    static constexpr std::uint8_t kVariantPreferences = 0x80;

    std::uint8_t flags = 0;
    std::uint8_t minFirstWord = 0;
    std::uint32_t result = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;  // 0 for a unary rule
    std::uint16_t output[3] = {};
    std::uint16_t firstConstraints[3] = {};
    std::uint16_t secondConstraints[3] = {};
    std::uint16_t preference = 0;
    std::uint16_t operationCount = 0;
    std::uint16_t firstOperation = 0;  // slot of four words in the program table
    float weight = 1.0f;
};

// A rule's preference record; the scoring reads the variant key and the
// default (1/2048 units); the other words belong to transfer.
struct RulePreferenceRecord {
    std::uint16_t transfer = 0;
    std::uint16_t variantKey = 0;
    std::int16_t preference = 0;
    std::uint16_t spare = 0;
};

struct VariantPreferenceRecord {
    std::uint16_t key = 0;
    std::int16_t preference = 0;
    const char* name = "";  // "dialog" or "paren_at_end"
};

struct IntermediateCategory {
    std::uint16_t code = 0;
    const char* name = "";
    std::uint8_t types[3] = {};
};

struct SemanticCodeRecord {
    const char* name = "";
    std::uint16_t level = 0;
    std::uint16_t firstRelation = 0;
    std::uint16_t relationCount = 0;
    std::uint8_t flags = 0;  // bit 0: does not set the evaluator's flag
};

struct SemanticRelation {
    std::uint16_t code = 0;
    std::uint16_t indirect = 0;  // 0: direct
    float weight = 0.0f;
};

// What the compiler emits: plain arrays.
struct GrammarTablesSource {
    const char* name;
    // Rows of category, then the seven index words.
    std::span<const std::uint16_t> categoryRows;
    std::span<const std::uint16_t> neighbours;
    std::span<const GrammarRule> rules;
    std::span<const std::uint16_t> constraints;
    std::span<const std::uint16_t> program;
    std::span<const RulePreferenceRecord> preferences;
    std::span<const VariantPreferenceRecord> variantPreferences;
    std::span<const std::uint8_t> commaRules;
    std::uint16_t commaConstraint;
    std::span<const IntermediateCategory> intermediates;
    std::span<const SemanticCodeRecord> semanticCodes;
    std::span<const SemanticRelation> semanticRelations;
    std::span<const float> levelValues;
    std::span<const std::uint16_t> headCodes;
    std::span<const char* const> semanticStrings;
};

struct GrammarTables : GrammarTablesSource {
    // The record of a category the grammar does not index.
    static constexpr CategoryIndexRecord kNoIndex{};

    explicit GrammarTables(const GrammarTablesSource& source);

    std::vector<CategoryIndexRecord> categoryIndex;  // one per category code
    // Beside each (category, rule count) pair of the neighbour runs: how many
    // rules the run's earlier pairs hold, so a pair's first rule is found
    // without walking the run. Beside each run's first word: where the run
    // ends (its 0xFFFF word, or the array's end).
    std::vector<std::uint32_t> neighbourRuleOffsets;
    std::vector<std::uint32_t> neighbourRunEnds;

    // Inline: the parser asks for every pair of cells it combines.
    const CategoryIndexRecord& Index(std::uint32_t category) const {
        return category < categoryIndex.size() ? categoryIndex[category] : kNoIndex;
    }
    // Segment type of a category's segment: parts of speech by the feature
    // tables, intermediate categories as the grammar declares them.
    int SegmentTypeOf(int category, int segment) const;
    // A part-of-speech name or an intermediate category's name; "" if none.
    std::string_view CategoryName(int category) const;
    // The code of a category name (part of speech or intermediate), -1 if none.
    int CategoryCode(std::string_view name) const;
};

// The grammar of the engine (data/grammar/english.grammar).
const GrammarTables& EnglishGrammar();

}  // namespace mv
