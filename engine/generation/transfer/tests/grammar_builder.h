/*
 * Collects rules, lines, items and steps into the flat arrays of one GenerationGrammar. A rule or
 * line owns no list; it holds the start index and count of a run in a shared array. Each start
 * index must therefore be read before its run is appended, and a run must be appended without a
 * break.
 */
#pragma once
// Generation grammars of the tests, built record by record.

#include <string>
#include <vector>

#include "engine/generation/transfer/generation_grammar_tables.h"
#include "engine/generation/transfer/node_names.h"

namespace mv::test {

struct ItemSpec {
    std::string category;
    // How many of the following units the item takes as its children; 0 makes it a leaf.
    int nest = 0;
    bool primed = false;
};

struct LineSpec {
    int position = kLineChild;  // kLineChild or 24..29; the last line needs none
    std::vector<ItemSpec> items;
};

struct StepSpec {
    int code;
    std::string target;  // "" = the rule's own node
};

class GrammarBuilder {
public:
    // Returns the new rule's number. `lines` holds the child lines; the last
    // line (no child) gets `lastItems`.
    int AddRule(const std::vector<LineSpec>& lines, const std::vector<ItemSpec>& lastItems = {},
                const std::vector<StepSpec>& steps = {}, int sourceLine = 0) {
        GenerationRuleRecord rule;
        rule.sourceLine = static_cast<std::uint16_t>(sourceLine);
        // The closing line counts too: two child lines give 3.
        rule.lineCount = static_cast<std::uint16_t>(lines.size() + 1);
        rule.firstLine = static_cast<std::uint16_t>(grammar.lines.size());
        for (const LineSpec& line : lines) AddLine(static_cast<std::uint8_t>(line.position), line.items);
        AddLine(0, lastItems);
        if (!steps.empty()) {
            rule.stepCount = static_cast<std::uint16_t>(steps.size());
            rule.firstStep = static_cast<std::uint16_t>(grammar.steps.size());
            for (const StepSpec& step : steps) {
                grammar.steps.push_back({static_cast<std::uint16_t>(step.code),
                                         static_cast<std::uint16_t>(step.target.empty() ? 0 : CategoryCodeOfName(step.target))});
            }
        }
        // The rule is stored last, once its indexes are set; its position in the array is the
        // number that trees name.
        grammar.rules.push_back(rule);
        return static_cast<int>(grammar.rules.size() - 1);
    }

    GenerationGrammar grammar;

private:
    void AddLine(std::uint8_t position, const std::vector<ItemSpec>& items) {
        GrammarLineRecord line;
        line.position = position;
        line.itemCount = static_cast<std::uint8_t>(items.size());
        // A line without items points to 0, and its itemCount of 0 keeps that index from meaning
        // anything.
        line.firstItem = items.empty() ? 0 : static_cast<std::uint16_t>(grammar.items.size());
        for (const ItemSpec& item : items) {
            grammar.items.push_back({static_cast<std::uint32_t>(CategoryCodeOfName(item.category)),
                                     item.primed ? kItemPrimed : kItemPlain, static_cast<std::uint8_t>(item.nest)});
        }
        grammar.lines.push_back(line);
    }
};

}  // namespace mv::test
