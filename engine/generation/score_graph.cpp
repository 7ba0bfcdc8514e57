/*
 * Ranks the best readings of a parse forest from the bottom up. A depth-first walk scores a
 * derivation once its child nodes are finished, then merges a node's derivations into that node's
 * own list, and the root lists are merged last into the sentence's top scores. Every list is
 * descending, holds at most scoresPerList entries plus an end mark, and pairs each score with a
 * code telling which child or contributor entries it came from. Scores, codes and flags live in
 * packed records inside zeroed blocks, so the blocks must be allocated before any record is
 * touched.
 */
#include "engine/generation/score_graph.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/translator/analysis_services.h"

namespace mv {

namespace {

// Thrown when the blocks would pass the limit, as an allocation failure.
class BlockLimitReached : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// A descending list of at most n entries; ties keep the earlier entry first.
class BestList {
public:
    explicit BestList(int n) : n_(n) {}

    // The place a value would take: after every kept value greater than or
    // equal to it.
    int PlaceOf(double value) const {
        // Stopping only below an equal score is what puts a tie after the earlier entry. A result
        // of n means the value does not make the list.
        int place = 0;
        while (place < count_ && scores_[place] >= value) ++place;
        return place;
    }
    void InsertAt(int place, double value, std::uint16_t code) {
        // Needs place < n. In a full list the shift starts at the last slot, so the lowest entry
        // is overwritten and drops out; otherwise the list grows by one.
        const int last = std::min(count_, n_ - 1);
        for (int i = last; i > place; --i) {
            scores_[i] = scores_[i - 1];
            codes_[i] = codes_[i - 1];
        }
        scores_[place] = value;
        codes_[place] = code;
        if (count_ < n_) ++count_;
    }
    // The list and its end mark into N + 1 positions.
    void Store(float* scores, std::uint16_t* codes) const {
        for (int i = 0; i < count_; ++i) {
            scores[i] = static_cast<float>(scores_[i]);
            codes[i] = codes_[i];
        }
        // Readers stop at this mark, and whatever lies beyond it is left as it was. Both arrays
        // therefore need room for n + 1 entries.
        scores[count_] = kEndScore;
        codes[count_] = 0;
    }
    void Store(ScoreRecord& record) const {
        float scores[kMaxScoresPerList + 1];
        std::uint16_t codes[kMaxScoresPerList + 1];
        Store(scores, codes);
        for (int i = 0; i <= count_; ++i) {
            record.SetScore(i, scores[i]);
            record.SetCode(i, codes[i]);
        }
    }
    int Count() const { return count_; }
    int Capacity() const { return n_; }

private:
    int n_;
    int count_ = 0;
    double scores_[kMaxScoresPerList + 1] = {};
    std::uint16_t codes_[kMaxScoresPerList + 1] = {};
};

std::uint16_t PackedCode(int index, int position) {
    // The position takes the low five bits, so it must stay below 32: contributor 3 at position 2
    // gives 3 * 32 + 2 = 98. A contributor number past the limit ends the scoring with an
    // exception instead of spilling into a wrong code.
    if (index >= kMaxContributors) throw HitLimitException();
    return static_cast<std::uint16_t>(index << 5 | position);
}

}  // namespace

// Codes start at the record's base, scores follow at scoreOffset_, and the flags fill the last two
// bytes. Copying with memcpy reads typed values out of raw bytes without breaking the aliasing
// rules.
std::uint16_t ScoreRecord::Code(int i) const {
    std::uint16_t code;
    std::memcpy(&code, base_ + 2 * i, sizeof code);
    return code;
}

void ScoreRecord::SetCode(int i, std::uint16_t code) { std::memcpy(base_ + 2 * i, &code, sizeof code); }

float ScoreRecord::Score(int i) const {
    float score;
    std::memcpy(&score, base_ + scoreOffset_ + 4 * i, sizeof score);
    return score;
}

void ScoreRecord::SetScore(int i, float score) { std::memcpy(base_ + scoreOffset_ + 4 * i, &score, sizeof score); }

std::uint16_t ScoreRecord::Flags() const {
    std::uint16_t flags;
    std::memcpy(&flags, base_ + size_ - 2, sizeof flags);
    return flags;
}

void ScoreRecord::SetFlags(std::uint16_t flags) { std::memcpy(base_ + size_ - 2, &flags, sizeof flags); }

ScoreGraph::ScoreGraph(const ParseForestView& forest) : forest_(forest) {}

ScoreGraph::~ScoreGraph() = default;

void ScoreGraph::Layout(int n) {
    scoresPerList = static_cast<std::uint16_t>(n);
    // Room for n + 1 codes, rounded up to a multiple of four bytes so the floats are aligned, then
    // n + 1 scores and the flags at the end. With n = 5 the scores start at byte 12 and end at 36,
    // the record has 40 bytes and the flags sit at 38. With n = 4 the six bytes after the scores
    // are likewise padding and flags, in a record of 36.
    recordSize = static_cast<std::uint16_t>(6 * n + 12 - 2 * (n % 2));
    scoreOffset = static_cast<std::uint16_t>(2 * (n - n % 2) + 4);
    recordsPerBlock = static_cast<std::uint16_t>(kScoreBlockSize / recordSize);
    const std::size_t needed = forest_.RecordCount() / recordsPerBlock + 1;
    blockCount = static_cast<std::uint16_t>(std::min<std::size_t>(needed, 0xFFFF));
}

void ScoreGraph::AllocateBlocks() {
    int n = std::clamp(forest_.ScoresPerList(), 1, kMaxScoresPerList);
    Layout(n);
    blocks_.clear();
    const std::size_t needed = forest_.RecordCount() / recordsPerBlock + 1;
    try {
        blocks_.reserve(std::min(needed, blockLimit_));
        for (std::size_t i = 0; i < needed; ++i) {
            if (blocks_.size() >= blockLimit_) throw BlockLimitReached();
            unsigned char* block = static_cast<unsigned char*>(std::calloc(1, kScoreBlockSize));
            if (!block) throw BlockLimitReached();
            blocks_.emplace_back(block);
        }
    } catch (const std::bad_alloc&) {
        // With fewer than two blocks nothing would remain after giving one back, so the failure
        // goes to the caller with the graph empty.
        if (blocks_.size() < 2) {
            blocks_.clear();
            throw;
        }
        // One block is released, then shorter lists are tried until the smaller records fit into
        // the blocks already held. They are still all zero, since nothing has been written yet.
        // The search stops at two scores per list; if even that does not fit, the allocation
        // failure is passed on.
        blocks_.pop_back();
        for (--n; n >= 2; --n) {
            Layout(n);
            const std::size_t fits = forest_.RecordCount() / recordsPerBlock + 1;
            if (fits <= blocks_.size()) {
                blocks_.resize(fits);
                return;
            }
        }
        blocks_.clear();
        throw;
    }
}

void ScoreGraph::ComputeBaseScores() {
    // An unscored analysis gets no blocks, and readingCount is left untouched.
    if (forest_.AnalysisFlags() & kAnalysisUnscored) return;
    AllocateBlocks();
    RunBaseScoreWalker();
    readingCount = 1;
}

void ScoreGraph::RunBaseScoreWalker() {
    BaseScoreGraphWalker walker(*this);
    // The range and the check count only feed the relation, which the base walker ignores, so
    // zeros will do.
    walker.Walk(forest_.FirstRoot(), Extent{0, 0}, 0);
    SelectSentenceTopScores();
    topPinnedByWalk = 0;
}

void ScoreGraph::SelectSentenceTopScores() {
    std::vector<ScoreRecord> roots;
    // The order of the roots matters: the codes in topCodes count contributors in this order.
    for (ForestNodeRef root = forest_.FirstRoot(); root; root = forest_.NextRoot(root)) roots.push_back(NodeRecord(root));
    MergeLists(roots, topScores.data(), topCodes.data());
}

void ScoreGraph::MergeLists(const std::vector<ScoreRecord>& contributors, float* scores, std::uint16_t* codes) {
    BestList list(scoresPerList);
    int contributing = 0;
    for (ScoreRecord record : contributors) {
        bool gave = false;
        if (IsUsableScore(record.Score(0))) {
            for (int r = 0; r < scoresPerList && IsUsableScore(record.Score(r)); ++r) {
                const int place = list.PlaceOf(record.Score(r));
                if (place >= list.Capacity()) continue;
                // Codes number only the lists that got an entry in, so a reader must skip pruned
                // records when counting. With n = 2 and lists {5, 3}, {1}, {4}, the second is
                // pruned, the third becomes contributor 1, and the result is {5, 4} with codes 0
                // and 32.
                list.InsertAt(place, record.Score(r), PackedCode(contributing, r));
                gave = true;
            }
        }
        // The record is a handle into its block, so the flag is stored although the loop variable
        // is a copy. A list whose entries were later pushed out still counts as a contributor and
        // keeps its number.
        record.SetFlag(kRecordPruned, !gave);
        if (gave) ++contributing;
    }
    list.Store(scores, codes);
}

ScoreRecord ScoreGraph::Record(std::uint32_t number) const {
    // The handle points into the block and is valid only until the blocks are allocated again or
    // freed.
    unsigned char* block = blocks_.at(number / recordsPerBlock).get();
    return ScoreRecord(block + (number % recordsPerBlock) * recordSize, scoreOffset, recordSize);
}

ScoreRecord ScoreGraph::NodeRecord(ForestNodeRef node) const { return Record(forest_.NodeFacts(node).record); }

ScoreRecord ScoreGraph::DerivationRecord(DerivationRef derivation) const {
    return Record(forest_.DerivationFactsOf(derivation).record);
}

Extent ScoreGraph::ExtentOf(ForestNodeRef node) const {
    const ForestNodeFacts facts = forest_.NodeFacts(node);
    const std::size_t last = facts.lastWord;
    // spanLength is the distance from the first word to the last, so words 3 to 5 have spanLength
    // 2. A span longer than the words before it is cut at word 0.
    const std::size_t first = last >= facts.spanLength ? last - facts.spanLength : 0;
    if (last >= forest_.WordCount()) return Extent{};
    return Extent{forest_.Word(first).start, forest_.Word(last).end};
}

int ScoreGraph::Relation(Extent extent, Extent range, ForestNodeRef node, std::uint16_t checkCount) const {
    const unsigned s = extent.start, e = extent.end, rs = range.start, re = range.end;
    // For a range of 4 to 10, an extent of 4 to 8 is inside, 6 to 12 overlaps, and 10 to 12 is
    // disjoint because touching ends do not overlap. What passes all four tests contains the range
    // and is larger, such as 0 to 12.
    if ((s > rs && e <= re) || (s == rs && e < re)) return kRelationInside;
    if (s == rs && e == re) return kRelationSame;
    if ((s > rs && e > re && s < re) || (s < rs && e < re && rs < e)) return kRelationOverlap;
    if ((s > rs && e > re && s >= re) || (s < rs && e < re && rs >= e)) return kRelationDisjoint;
    const ScoreRecord record = NodeRecord(node);
    if (record.Has(kRecordPinned)) {
        // In a pinned record the search goes on past unusable scores, up to checkCount entries;
        // with a checkCount of 0 the answer is never the usable one.
        for (int i = 0; i < checkCount && i <= scoresPerList; ++i)
            if (IsUsableScore(record.Score(i))) return kRelationContainsUsable;
        return kRelationContains;
    }
    return IsUsableScore(record.Score(0)) ? kRelationContainsUsable : kRelationContains;
}

void ScoreGraph::ClearMarks() { marks_.assign(forest_.RecordCount(), 0); }

// Returns true on the first visit in a walk only. Nodes and derivations share one numbering, so
// the record number identifies the node.
bool ScoreGraph::Mark(ForestNodeRef node) {
    const std::uint32_t record = forest_.NodeFacts(node).record;
    if (record >= marks_.size()) marks_.resize(record + 1, 0);
    if (marks_[record]) return false;
    marks_[record] = 1;
    return true;
}

void GraphWalker::Walk(ForestNodeRef roots, Extent range, std::uint16_t checkCount) {
    range_ = range;
    checkCount_ = checkCount;
    // Also resets the depth left behind when an earlier walk ended in an exception.
    depth_ = -1;
    graph_.ClearMarks();
    for (ForestNodeRef root = roots; root; root = forest_.NextRoot(root)) Visit(root);
}

void GraphWalker::Visit(ForestNodeRef node) {
    // A node shared by several parents is handled once; later parents find its record already
    // filled.
    if (!graph_.Mark(node)) return;
    if (depth_ + 1 >= kMaxDepth) throw HitLimitException();
    stack_[++depth_] = node;
    const int relation = graph_.Relation(graph_.ExtentOf(node), range_, node, checkCount_);
    // A true answer here skips the node's derivations and its closing event; before a derivation
    // it skips just that derivation. The relation is taken before the children are walked, so it
    // does not reflect scores they change.
    if (!OnVisit(relation, node, nullptr, kBeforeNode)) {
        for (DerivationRef d = forest_.FirstDerivation(node); d; d = forest_.NextDerivation(d)) {
            if (OnVisit(relation, node, d, kBeforeDerivation)) continue;
            const DerivationFacts facts = forest_.DerivationFactsOf(d);
            if (facts.first) Visit(facts.first);
            if (facts.second) Visit(facts.second);
            OnVisit(relation, node, d, kAfterDerivation);
        }
        OnVisit(relation, node, nullptr, kAfterNode);
    }
    --depth_;
}

bool BaseScoreGraphWalker::OnVisit(int, ForestNodeRef node, DerivationRef derivation, int event) {
    if (event == kAfterDerivation) ScoreDerivation(derivation);
    if (event == kAfterNode) MergeDerivationLists(node);
    return false;
}

void BaseScoreGraphWalker::ScoreDerivation(DerivationRef derivation) {
    const DerivationFacts facts = forest_.DerivationFactsOf(derivation);
    ScoreRecord record = graph_.Record(facts.record);
    const int n = graph_.scoresPerList;
    // A lone second child is treated as the first, which leaves three cases: none, one or two
    // children.
    const ForestNodeRef first = facts.first ? facts.first : facts.second;
    const ForestNodeRef second = facts.first ? facts.second : nullptr;
    if (!first) {
        record.SetScore(0, facts.score);
        record.SetCode(0, 0);
        record.SetScore(1, kEndScore);
    } else {
        if (!second) {
            const ScoreRecord child = graph_.NodeRecord(first);
            for (int i = 0; i <= n; ++i) {
                record.SetScore(i, child.Score(i));
                // Rank i comes from the child's rank i, so the code carries nothing and stays 0.
                record.SetCode(i, 0);
            }
        } else {
            CombineChildLists(graph_.NodeRecord(first), graph_.NodeRecord(second), record);
        }
        // Adding the same score to every entry keeps the order. The loop stops at the end mark,
        // which must not be shifted.
        for (int i = 0; i <= n && IsUsableScore(record.Score(i)); ++i) record.SetScore(i, record.Score(i) + facts.score);
    }
    record.SetFlag(kRecordPinned, false);
}

void BaseScoreGraphWalker::CombineChildLists(const ScoreRecord& first, const ScoreRecord& second, ScoreRecord& out) {
    const int n = graph_.scoresPerList;
    int limit = 0;
    while (limit < n && IsUsableScore(second.Score(limit))) ++limit;
    BestList list(n);
    for (int i = 0; i < n && IsUsableScore(first.Score(i)); ++i) {
        const double a = first.Score(i);
        for (int j = 0; j < limit; ++j) {
            const double sum = a + second.Score(j);
            const int place = list.PlaceOf(sum);
            if (place >= n) {
                // Both lists descend, so once a sum fails, later partners in this row and the same
                // partners in later rows fail too. With n = 2, {5, 4} and {3, 1} give 8 and 6,
                // then 7 displaces 6, and 4 + 1 fails and lowers the limit to 1.
                limit = j;
                break;
            }
            // The first child's rank is in the low byte and the second's in the high byte: ranks 0
            // and 1 give 256.
            list.InsertAt(place, sum, static_cast<std::uint16_t>(i | j << 8));
        }
    }
    list.Store(out);
}

void BaseScoreGraphWalker::MergeDerivationLists(ForestNodeRef node) {
    std::vector<ScoreRecord> derivations;
    for (DerivationRef d = forest_.FirstDerivation(node); d; d = forest_.NextDerivation(d))
        derivations.push_back(graph_.DerivationRecord(d));
    ScoreRecord record = graph_.NodeRecord(node);
    float scores[kMaxScoresPerList + 1];
    std::uint16_t codes[kMaxScoresPerList + 1];
    // Also sets or clears the pruned flag of each derivation. A node without usable derivations
    // gets just the end mark and so adds nothing to its parents.
    graph_.MergeLists(derivations, scores, codes);
    for (int i = 0; i <= graph_.scoresPerList; ++i) {
        record.SetScore(i, scores[i]);
        record.SetCode(i, codes[i]);
        // The local arrays are uninitialised beyond the end mark, so copying has to stop there.
        if (!IsUsableScore(scores[i])) break;
    }
    record.SetFlag(kRecordPinned, false);
}

}  // namespace mv
