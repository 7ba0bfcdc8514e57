/*
 * Reads, checks and writes the generation grammar, which is four flat tables tied together by
 * 16-bit indexes: a rule names a run of lines and a run of steps, and a line names a run of items.
 * Load reads the tables in the order Serialise writes them and ends with Validate. The lookup
 * methods take their ranges from the records without a check of their own, so a grammar filled by
 * other means must pass Validate before use. Record 0 of each table is a filler that lets index 0
 * mean none.
 */
#include "engine/generation/transfer/generation_grammar_tables.h"

#include <string>

#include "engine/generation/transfer/compiled_table_reader.h"

namespace mv {

// Declared outside the unnamed namespace, which would give it internal linkage and cut it off from
// a definition elsewhere.
std::span<const unsigned char> BuiltInGenerationGrammarBytes();

namespace {

constexpr std::string_view kMagic = "MVGG";
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kRuleSize = 20;
constexpr std::size_t kLineSize = 6;
constexpr std::size_t kItemSize = 6;
constexpr std::size_t kStepSize = 4;
constexpr std::uint16_t kMaxLines = 14;
constexpr std::uint8_t kMaxItems = 7;
constexpr std::uint8_t kMaxNest = 5;

// Low byte first whatever the machine: 0x1234 is written as 34 12. Higher bits are dropped.
void Put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}
// Low half first, so 0x00012345 is written as 45 23 01 00.
void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

[[noreturn]] void Fail(const std::string& why) { throw MalformedTable("generation grammar: " + why); }

}  // namespace

// One blank record in each table, which is enough for an empty grammar to pass Validate.
GenerationGrammar::GenerationGrammar() : rules(1), lines(1), items(1), steps(1) {}

GenerationGrammar GenerationGrammar::Load(std::span<const unsigned char> bytes) {
    CompiledTableReader reader(bytes, "generation grammar");
    reader.ExpectMagic(kMagic, kVersion);
    // The 16 bits that Serialise writes as 0; the value is not looked at.
    reader.U16();
    std::uint32_t ruleCount = reader.U32();
    std::uint32_t lineCount = reader.U32();
    std::uint32_t itemCount = reader.U32();
    std::uint32_t stepCount = reader.U32();
    if (ruleCount == 0 || lineCount == 0 || itemCount == 0 || stepCount == 0) reader.Fail("a table lacks its record 0");
    // 0x10000 records is the most that fits, as the last one then has index 65535.
    if (ruleCount > 0x10000 || lineCount > 0x10000 || itemCount > 0x10000 || stepCount > 0x10000) {
        reader.Fail("a table has more records than 16-bit indexes reach");
    }
    reader.NeedRecords(ruleCount, kRuleSize);
    GenerationGrammar grammar;
    grammar.rules.assign(ruleCount, {});
    for (auto& rule : grammar.rules) {
        rule.flag = reader.U16();
        rule.sourceLine = reader.U16();
        // Stored as 16 unsigned bits and read back as signed, so 0xFFFF becomes -1.
        rule.score = static_cast<std::int16_t>(reader.U16());
        rule.leftCategory = reader.U16();
        rule.reserved = reader.U16();
        rule.kind = reader.U16();
        rule.lineCount = reader.U16();
        rule.firstLine = reader.U16();
        rule.stepCount = reader.U16();
        rule.firstStep = reader.U16();
    }
    reader.NeedRecords(lineCount, kLineSize);
    grammar.lines.assign(lineCount, {});
    for (auto& line : grammar.lines) {
        line.category = reader.U16();
        line.position = reader.U8();
        line.itemCount = reader.U8();
        line.firstItem = reader.U16();
    }
    reader.NeedRecords(itemCount, kItemSize);
    grammar.items.assign(itemCount, {});
    for (auto& item : grammar.items) {
        item.category = reader.U32();
        item.kind = reader.U8();
        item.nestCount = reader.U8();
    }
    reader.NeedRecords(stepCount, kStepSize);
    grammar.steps.assign(stepCount, {});
    for (auto& step : grammar.steps) {
        step.code = reader.U16();
        step.targetCategory = reader.U16();
    }
    if (reader.Remaining() != 0) reader.Fail("bytes after the last table");
    // Left to the end because rules point into tables that are read after them.
    grammar.Validate();
    return grammar;
}

// Throws at the first fault found. The record 0 of each table is not checked, since no valid index
// leads to it.
void GenerationGrammar::Validate() const {
    if (rules.empty() || lines.empty() || items.empty() || steps.empty()) Fail("a table lacks its record 0");
    for (std::size_t r = 1; r < rules.size(); ++r) {
        const GenerationRuleRecord& rule = rules[r];
        std::string where = "rule " + std::to_string(r) + ": ";
        if (rule.lineCount == 0 || rule.lineCount > kMaxLines) Fail(where + "line count " + std::to_string(rule.lineCount));
        if (rule.firstLine == 0 || rule.firstLine + static_cast<std::size_t>(rule.lineCount) > lines.size()) {
            Fail(where + "lines past the line table");
        }
        if (rule.stepCount != 0 &&
            (rule.firstStep == 0 || rule.firstStep + static_cast<std::size_t>(rule.stepCount) > steps.size())) {
            Fail(where + "steps past the step table");
        }
        for (std::uint16_t i = 0; i < rule.lineCount; ++i) {
            const GrammarLineRecord& line = lines[rule.firstLine + i];
            bool last = i + 1 == rule.lineCount;
            bool child = line.position == kLineChild || line.position == kLineChildAlt;
            bool empty = line.position >= kLineEmptyFirst && line.position <= kLineEmptyLast;
            // The interpreter takes one child after each line but the last, so each of those must
            // name a child or an empty node, and the last must have position 0.
            if (last ? line.position != 0 : !(child || empty)) Fail(where + "position code " + std::to_string(line.position));
        }
    }
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const GrammarLineRecord& line = lines[l];
        if (line.itemCount > kMaxItems) Fail("line " + std::to_string(l) + ": item count " + std::to_string(line.itemCount));
        // A line without items may hold any first item, because Items does not use it then.
        if (line.itemCount != 0 &&
            (line.firstItem == 0 || line.firstItem + static_cast<std::size_t>(line.itemCount) > items.size())) {
            Fail("line " + std::to_string(l) + ": items past the item table");
        }
    }
    for (std::size_t i = 1; i < items.size(); ++i) {
        const GrammarItemRecord& item = items[i];
        if ((item.kind != kItemPlain && item.kind != kItemPrimed) || item.nestCount > kMaxNest) {
            Fail("item " + std::to_string(i) + ": kind or nest count out of range");
        }
    }
}

// Writes the tables as they stand, without calling Validate; Load does the checking when the bytes
// are read back.
std::vector<unsigned char> GenerationGrammar::Serialise() const {
    std::vector<unsigned char> out(kMagic.begin(), kMagic.end());
    Put16(out, kVersion);
    Put16(out, 0);
    Put32(out, static_cast<std::uint32_t>(rules.size()));
    Put32(out, static_cast<std::uint32_t>(lines.size()));
    Put32(out, static_cast<std::uint32_t>(items.size()));
    Put32(out, static_cast<std::uint32_t>(steps.size()));
    for (const auto& rule : rules) {
        for (std::uint32_t value : {std::uint32_t{rule.flag}, std::uint32_t{rule.sourceLine},
                                    static_cast<std::uint32_t>(static_cast<std::uint16_t>(rule.score)),
                                    std::uint32_t{rule.leftCategory}, std::uint32_t{rule.reserved}, std::uint32_t{rule.kind},
                                    std::uint32_t{rule.lineCount}, std::uint32_t{rule.firstLine},
                                    std::uint32_t{rule.stepCount}, std::uint32_t{rule.firstStep}}) {
            Put16(out, value);
        }
    }
    for (const auto& line : lines) {
        Put16(out, line.category);
        out.push_back(line.position);
        out.push_back(line.itemCount);
        Put16(out, line.firstItem);
    }
    for (const auto& item : items) {
        Put32(out, item.category);
        out.push_back(item.kind);
        out.push_back(item.nestCount);
    }
    for (const auto& step : steps) {
        Put16(out, step.code);
        Put16(out, step.targetCategory);
    }
    return out;
}

// Callers can pass a node's rule number as it is, since 0 and numbers past the table both give
// null.
const GenerationRuleRecord* GenerationGrammar::Rule(std::uint32_t number) const {
    return number == 0 || number >= rules.size() ? nullptr : &rules[number];
}

// A view into the table, valid only while the grammar lives and its tables are not resized. The
// same holds for Items and Steps.
std::span<const GrammarLineRecord> GenerationGrammar::Lines(const GenerationRuleRecord& rule) const {
    return std::span<const GrammarLineRecord>(lines).subspan(rule.firstLine, rule.lineCount);
}

std::span<const GrammarItemRecord> GenerationGrammar::Items(const GrammarLineRecord& line) const {
    if (line.itemCount == 0) return {};
    return std::span<const GrammarItemRecord>(items).subspan(line.firstItem, line.itemCount);
}

std::span<const ConversionStepRecord> GenerationGrammar::Steps(const GenerationRuleRecord& rule) const {
    // Returns before the first step is used, which Validate does not check for a rule without
    // steps.
    if (rule.stepCount == 0) return {};
    return std::span<const ConversionStepRecord>(steps).subspan(rule.firstStep, rule.stepCount);
}

// Loaded on the first call and shared from then on; the language makes this initialisation happen
// once even with several threads. If Load throws, the next call tries again.
const GenerationGrammar& BuiltInGenerationGrammar() {
    static const GenerationGrammar grammar = GenerationGrammar::Load(BuiltInGenerationGrammarBytes());
    return grammar;
}

}  // namespace mv
