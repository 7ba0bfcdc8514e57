#pragma once
// The compiled generation grammar: one rule per parse rule, each with its
// lines (a child position or an empty node, and the new nodes made before
// it), and the conversion steps of the two conversion passes.

#include <cstdint>
#include <span>
#include <vector>

namespace mv {

struct GenerationRuleRecord {
    std::uint16_t flag = 0;
    std::uint16_t sourceLine = 0;  // line of the rule in the grammar source
    std::int16_t score = 0;
    std::uint16_t leftCategory = 0;
    std::uint16_t reserved = 0;
    std::uint16_t kind = 0;
    std::uint16_t lineCount = 0;  // 1 to 14: n lines hold n - 1 child positions
    std::uint16_t firstLine = 0;
    std::uint16_t stepCount = 0;
    std::uint16_t firstStep = 0;
};

// Position codes of a line.
inline constexpr std::uint8_t kLineChild = 21;
inline constexpr std::uint8_t kLineChildAlt = 22;
inline constexpr std::uint8_t kLineEmptyFirst = 24;  // 24..29: "<e>", "<t>", "<t2>", "<t3>", "<t4>", "<de>"
inline constexpr std::uint8_t kLineEmptyLast = 29;

struct GrammarLineRecord {
    std::uint16_t category = 0;
    std::uint8_t position = 0;
    std::uint8_t itemCount = 0;  // 0 to 7
    std::uint16_t firstItem = 0;
};

inline constexpr std::uint8_t kItemPlain = 21;
inline constexpr std::uint8_t kItemPrimed = 22;

struct GrammarItemRecord {
    std::uint32_t category = 0;
    std::uint8_t kind = kItemPlain;
    std::uint8_t nestCount = 0;  // 0 to 5
};

inline constexpr std::uint16_t kPassSeparator = 0xFFFF;

struct ConversionStepRecord {
    std::uint16_t code = 0;            // kPassSeparator between the passes
    std::uint16_t targetCategory = 0;  // 0 = the rule's own node
};

class GenerationGrammar {
public:
    // An empty grammar (record 0 of every table only).
    GenerationGrammar();

    // Throws MalformedTable unless every record and index is in range.
    static GenerationGrammar Load(std::span<const unsigned char> bytes);
    // Builds the compiled form (tests and tools).
    std::vector<unsigned char> Serialise() const;

    // Null for record 0 and numbers past the table.
    const GenerationRuleRecord* Rule(std::uint32_t number) const;
    std::span<const GrammarLineRecord> Lines(const GenerationRuleRecord& rule) const;
    std::span<const GrammarItemRecord> Items(const GrammarLineRecord& line) const;
    std::span<const ConversionStepRecord> Steps(const GenerationRuleRecord& rule) const;

    std::vector<GenerationRuleRecord> rules;
    std::vector<GrammarLineRecord> lines;
    std::vector<GrammarItemRecord> items;
    std::vector<ConversionStepRecord> steps;

    // Checks what Load checks; throws MalformedTable.
    void Validate() const;
};

// The generation lines of the engine's grammar (data/grammar), compiled into the program.
const GenerationGrammar& BuiltInGenerationGrammar();

}  // namespace mv
