/*
 * Pairs brackets first, then cuts the word range recursively; the result is left as island flags
 * on the span cells of the shared analysis. SplitLongSentence drives the work: PairBrackets fills
 * pairs_ and dashPair_, which FindSplit and MatchPatternAt consult whenever SplitSegment asks for
 * a cut, so pairing must finish before the first search. SplitSegment also records its cuts in
 * lastSplitStart_ and lastSplitEnd_, from which the driver marks the closing clause.
 */
#include "engine/analysis/clause_splitter.h"

#include <algorithm>

#include "engine/analysis/chart_cells.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/analysis/word_tests.h"

namespace mv {

namespace {

constexpr std::string_view kOpenQuote = "zxjOPENQ";
constexpr std::string_view kCloseQuote = "zxjCLOSEQ";
constexpr std::string_view kDash = "zxjDASH";
constexpr int kMaxOpen = 9;
constexpr int kNoSegmentSearch = 10;

bool FollowsOpener(std::string_view word) {
    return word == kOpenQuote || word == "(" || word == "[" || word == "{" || word == ":";
}

bool Matches(std::string_view word, std::string_view element) {
    return element == "*" || EqualsIgnoreCase(word, element);
}

// Whether a span overlapping first..last only partly carries one of the
// mask's bits (first flags byte low, second flags byte high).
bool NearbyForcedSpan(const SentenceAnalysis& analysis, int first, int last, std::uint16_t mask) {
    const int n = analysis.wordCount;
    auto flags = [&](int b, int e) {
        const SpanCell& cell = analysis.cells[SpanCellIndex(b, e)];
        return static_cast<std::uint16_t>(cell.flags | (cell.flags2 << 8));
    };
    // Only crossing spans count, not containing ones: for 10..20, a flagged 5..15 is a conflict
    // while 5..20 holds the whole range and is not looked at. The second loop does the same for
    // the right edge.
    for (int b = 0; b < first; ++b)
        for (int e = first; e <= last - 1; ++e)
            if ((flags(b, e) & mask) != 0) return true;
    for (int b = first + 1; b <= last; ++b)
        for (int e = last + 1; e < n; ++e)
            if ((flags(b, e) & mask) != 0) return true;
    return false;
}

}  // namespace

const std::vector<SplitPattern>& SplitPatterns() {
    static const std::vector<SplitPattern> patterns = [] {
        std::vector<SplitPattern> out;
        for (int i = 0; i < kSplitPatternRecordCount; ++i) {
            // The elements are views into the record's text, not copies, so that text must outlive
            // the table.
            SplitPattern p{&kSplitPatternRecords[i], {}};
            std::string_view text = p.record->text;
            while (!text.empty()) {
                const auto blank = text.find(' ');
                p.elements.push_back(text.substr(0, blank));
                if (blank == std::string_view::npos) break;
                text.remove_prefix(blank + 1);
            }
            out.push_back(std::move(p));
        }
        return out;
    }();
    return patterns;
}

char BracketKind(std::string_view text, bool opening) {
    if (text.starts_with("zxj")) text.remove_prefix(3);
    if (text == "(" || text == ")") return ')';
    if (text == "OPENQ" || text == "CLOSEQ") return 'C';
    if (text == "DASH") return 'D';
    if (text == "[" || text == "]") return ']';
    if (text == "{" || text == "}") return '}';
    return opening ? 'a' : 'b';
}

// The word count is copied here, so the analysis must have its words before the splitter is built.
ClauseSplitter::ClauseSplitter(SentenceAnalysis& analysis) : analysis_(analysis), words_(analysis.wordCount) {}

std::string_view ClauseSplitter::Word(int i) const { return analysis_.words[i].text; }

void ClauseSplitter::SplitLongSentence() {
    const int n = words_;
    // Longer sentences than the word slots stay unsplit.
    if (n < kMinimumWords || n > kWordSlots || analysis_.cells.empty() ||
        analysis_.words.size() < static_cast<std::size_t>(n))
        return;
    dashPair_ = false;
    pairs_.clear();
    lastSplitStart_ = lastSplitEnd_ = -1;
    int last = n - 1;
    const std::string_view final = Word(n - 1);
    const bool alphanumeric = !final.empty() && ((final[0] >= 'A' && final[0] <= 'Z') ||
                                                 (final[0] >= 'a' && final[0] <= 'z') || (final[0] >= '0' && final[0] <= '9'));
    // A final mark is kept out of the search: 70 words ending in "." give last = 68, ending in ")"
    // they give 69.
    if (n > 1 && !alphanumeric && final != ")" && final != "]" && final != "}" && final != kCloseQuote) last = n - 2;
    PairBrackets(0, last);
    SplitSegment(0, last, false);
    // The text after the rightmost cut has no later cut to mark it, so it is marked here.
    if (lastSplitEnd_ == last && lastSplitStart_ > 0) MarkIsland(lastSplitStart_, last - 1);
}

void ClauseSplitter::PairBrackets(int from, int to) {
    std::vector<std::pair<char, int>> open;
    bool inDash = false;
    for (int i = from; i <= to; ++i) {
        const std::string_view word = Word(i);
        // A dash looks the same in both roles, so inDash decides. It is set only when the dash was
        // really stored; one dropped at the depth limit must not turn the next dash into a closer.
        const bool opener = word == "(" || word == "[" || word == "{" || word == kOpenQuote || (word == kDash && !inDash);
        if (opener) {
            if (static_cast<int>(open.size()) < kMaxOpen) {
                open.emplace_back(BracketKind(word, true), i);
                if (word == kDash) inDash = true;
            }
            continue;
        }
        const bool closer = word == ")" || word == "]" || word == "}" || word == kCloseQuote || (word == kDash && inDash);
        // A closer that does not fit the innermost opener is ignored and the stack stays as it is,
        // so "( [ )" pairs nothing.
        if (!closer || open.empty() || open.back().first != BracketKind(word, false)) continue;
        const int u = open.back().second;
        open.pop_back();
        if (word == kDash) {
            inDash = false;
            dashPair_ = true;
        }
        int t = i;
        if (i > 0 && word == kCloseQuote && Word(i - 1) == "zxjPRDor0") t = i - 1;
        // Brackets at 10 and 13 mark 11..12 and store the pair (10, 14), whose end is the word
        // after the closer. A single word between them gets neither island nor pair.
        if (t - u > 2) {
            MarkIsland(u + 1, t - 1);
            pairs_.emplace_back(u, t + 1);
        }
    }
}

void ClauseSplitter::MarkIsland(int first, int last) {
    if (first < 0 || last < first || last >= words_) return;
    SpanCell& cell = analysis_.cells[SpanCellIndex(first, last)];
    if ((cell.flags & SpanCell::kClauseIsland) != 0) return;
    // Refusing spans that cross a flagged one lets earlier marks win, and bracket islands are set
    // before clause islands.
    if (NearbyForcedSpan(analysis_, first, last, 0x0020 | 0x0200)) return;
    cell.flags |= SpanCell::kIsland;
}

// With the pair (10, 15), a = 2 and c = 12 fails because the stretch ends inside the brackets, c =
// 20 passes because it encloses them, and a = 12 fails whatever c is. The two flags say whether an
// end may fall exactly on a pair's edge.
bool ClauseSplitter::NoBracketCrossing(int a, bool aMayTouch, int c, bool cMayTouch) const {
    for (const auto& [p, q] : pairs_) {
        if (!aMayTouch && (a == p || a == q)) return false;
        if (!cMayTouch && (c == p || c == q)) return false;
        if (a > p && a < q) return false;
        if (a < p && c > p && c < q) return false;
    }
    return true;
}

bool ClauseSplitter::MatchPatternAt(int e, int& next) const {
    const auto& patterns = SplitPatterns();
    for (std::size_t r = 0; r < patterns.size(); ++r) {
        const SplitPattern& main = patterns[r];
        if ((main.record->flags & (SplitPatternRecord::kNotAfter | SplitPatternRecord::kNotBefore)) != 0) continue;
        if ((main.record->flags & SplitPatternRecord::kAfterOpener) != 0 && e > 0 && !FollowsOpener(Word(e - 1)))
            continue;
        if ((main.record->flags & SplitPatternRecord::kNotAfterDashPair) != 0 && dashPair_) continue;
        const int length = static_cast<int>(main.elements.size());
        if (e + length > words_) continue;
        bool match = true;
        for (int j = 0; j < length && match; ++j) match = Matches(Word(e + j), main.elements[j]);
        if (!match) continue;
        bool context = false;
        // Context records belong to the main record they follow, so table order matters and the
        // next main record ends the scan. For a two-word match at 20, a one-word kNotAfter is
        // tested at 19 and a kNotBefore at 22; either one matching drops this pattern, and later
        // patterns are still tried.
        for (std::size_t c = r + 1; c < patterns.size() && !context; ++c) {
            const SplitPattern& record = patterns[c];
            const std::uint16_t flags = record.record->flags;
            if ((flags & (SplitPatternRecord::kNotAfter | SplitPatternRecord::kNotBefore)) == 0) break;
            const int k = static_cast<int>(record.elements.size());
            const int start = (flags & SplitPatternRecord::kNotAfter) != 0 ? e - k : e + length;
            if (start < 0 || start + k > words_) continue;
            bool all = true;
            for (int j = 0; j < k && all; ++j) all = Matches(Word(start + j), record.elements[j]);
            context = all;
        }
        if (context) continue;
        next = main.record->nextClauseOffset > 0 ? e + main.record->nextClauseOffset : -1;
        return true;
    }
    return false;
}

ClauseSplitter::Split ClauseSplitter::FindSplit(int d, int g, bool notAtStart) const {
    if (g - d <= kNoSegmentSearch) return {};
    // Cuts keep clear of the segment's edges: for 20..40 inside a longer sentence, h runs from 22
    // to 37. Only a segment starting at word 0 can be cut at its own start.
    const int firstCandidate = d == 0 ? d : d + 2;
    const int lastIndex = words_ - 1;
    const int end = g == lastIndex ? g : g - 2;
    for (int h = firstCandidate; h < end; ++h) {
        // After a cut at word 0 the same segment is searched again; without this test the same
        // pattern would match there forever.
        if (notAtStart && h == d) continue;
        int next = -1;
        if (!MatchPatternAt(h, next)) continue;
        if (!NoBracketCrossing(firstCandidate, true, h, false) || !NoBracketCrossing(h, false, end - 1, true)) continue;
        return {h, next};
    }
    return {};
}

void ClauseSplitter::SplitSegment(int h, int g, bool notAtStart) {
    const Split split = FindSplit(h, g, notAtStart);
    if (split.at < 0) return;
    int o = split.at;
    if (h < o) {
        MarkIsland(h, o - 1);
        SplitSegment(h, o, false);
    }
    // With h = 0, g = 70, a cut at 24 and next = 26, words 0..23 become an island, 24..26 is
    // searched on its own, and the rest continues from 26.
    if (split.next >= 0 && split.next > o && split.next <= g) {
        SplitSegment(o, split.next, o == h);
        o = split.next;
    }
    // Stored before the rest is searched, so a cut further right overwrites it and the rightmost
    // one remains.
    lastSplitStart_ = o;
    lastSplitEnd_ = g;
    SplitSegment(o, g, o == h);
}

}  // namespace mv
