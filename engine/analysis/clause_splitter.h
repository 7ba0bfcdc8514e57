#pragma once
// Clause islands of long sentences: before the chart of a sentence of 60
// words or more is filled, brackets, quotes and dashes are paired and the
// sentence is cut at clause boundaries found by a table of word patterns
// (", and he", "; but" ...). Each bracketed segment of three words or more
// and each clause before a split becomes an island (cell flag 0x20), which
// the parser builds on its own before the whole sentence.

#include <cstdint>
#include <string_view>
#include <vector>

namespace mv {

class SentenceAnalysis;

struct SplitPatternRecord {
    static constexpr std::uint16_t kNotAfter = 2;
    static constexpr std::uint16_t kNotBefore = 4;
    static constexpr std::uint16_t kAfterOpener = 1;
    static constexpr std::uint16_t kNotAfterDashPair = 0x10;

    const char* text;  // elements separated by single spaces
    std::uint16_t flags;
    std::uint16_t resultOffset;
    std::uint16_t nextClauseOffset;
};

extern const SplitPatternRecord kSplitPatternRecords[];
extern const int kSplitPatternRecordCount;

// A record with its text cut into elements (at most six).
struct SplitPattern {
    const SplitPatternRecord* record;
    std::vector<std::string_view> elements;
};
// The table, cut once per process.
const std::vector<SplitPattern>& SplitPatterns();

// ")" for "(" and ")", "C" for quotes, "D" for dashes, "]" and "}" for
// their brackets; anything else "a" opening and "b" closing (never pairs).
char BracketKind(std::string_view text, bool opening);

class ClauseSplitter {
public:
    static constexpr int kMinimumWords = 60;
    static constexpr int kWordSlots = 255;

    explicit ClauseSplitter(SentenceAnalysis& analysis);
    void SplitLongSentence();

private:
    struct Split {
        int at = -1;
        int next = -1;
    };

    void PairBrackets(int from, int to);
    void MarkIsland(int first, int last);
    bool NoBracketCrossing(int a, bool aMayTouch, int c, bool cMayTouch) const;
    bool MatchPatternAt(int e, int& next) const;
    Split FindSplit(int d, int g, bool notAtStart) const;
    void SplitSegment(int h, int g, bool notAtStart);
    std::string_view Word(int i) const;

    SentenceAnalysis& analysis_;
    int words_ = 0;
    bool dashPair_ = false;
    std::vector<std::pair<int, int>> pairs_;
    int lastSplitStart_ = -1;
    int lastSplitEnd_ = -1;
};

}  // namespace mv
