/*
 * Drives a set of GraphWalker subclasses over the parse forest, first to settle on an extent and
 * then to rank the sentence readings that pass through it. The extent and best-score walkers keep
 * no results of their own: they call back into RecordExtent and InsertTopEntry, whose fields
 * decide what survives. FindRange publishes its extent in the score graph, and SelectTopReadings
 * reads it from there, so a successful search has to come first. SelectTopReadings collects the
 * best entries, lets the pinning walker overwrite score records with one slot per entry, and then
 * merges the roots into the graph's top arrays.
 */
#include "engine/generation/alternate_reading_finder.h"

#include <algorithm>
#include <utility>

#include "engine/generation/generation_node.h"
#include "engine/translator/analysis_services.h"

namespace mv {

namespace {

// Both ends are inclusive, so an extent contains itself: 3-9 holds 3-9 and 4-9 but not 2-9.
bool Contains(Extent outer, Extent inner) { return outer.start <= inner.start && outer.end >= inner.end; }

int Length(Extent e) { return static_cast<int>(e.end) - static_cast<int>(e.start); }

// Does the derivation's list offer a usable first score?
bool FirstScoreUsable(const ScoreGraph& graph, DerivationRef derivation) {
    return IsUsableScore(graph.DerivationRecord(derivation).Score(0));
}

// Feeds RecordExtent from the score list of each reported node. A node that equals the range is
// reported on the way in unless excludeExact is set; nodes the walk comes back out of are reported
// on the way up.
class GetExtentsGraphWalker : public GraphWalker {
public:
    GetExtentsGraphWalker(AlternateReadingFinder& finder) : GraphWalker(finder.Graph()), finder_(finder) {}

protected:
    bool OnVisit(int relation, ForestNodeRef node, DerivationRef derivation, int event) override {
        switch (event) {
            case kBeforeNode:
                if (relation == kRelationContainsUsable) return false;
                if (relation == kRelationSame && !finder_.excludeExact) RecordReadings(node);
                return true;
            case kBeforeDerivation:
                return !FirstScoreUsable(graph_, derivation);
            case kAfterNode: {
                const ForestNodeRef parent = StackParent();
                // Nested nodes can cover one and the same extent. Reporting just the node whose
                // parent differs in extent, or which has no parent, makes such a chain count once
                // here; otherwise RecordExtent would take the repeat for a second reading.
                if (!parent || !(graph_.ExtentOf(parent) == graph_.ExtentOf(node))) RecordReadings(node);
                return false;
            }
            default:
                return false;
        }
    }

private:
    void RecordReadings(ForestNodeRef node) {
        const ScoreRecord record = graph_.NodeRecord(node);
        if (IsUsableScore(record.Score(0))) finder_.RecordExtent(node, 1);
        // With one score per list the second slot is not consulted, and a second reading can then
        // come only from another report of the same extent, through seenExtents.
        if (graph_.scoresPerList > 1 && IsUsableScore(record.Score(0)) && IsUsableScore(record.Score(1)))
            finder_.RecordExtent(node, 2);
    }

    AlternateReadingFinder& finder_;
};

// Counts readings across a node's derivations instead of trusting the node's own list. The count
// runs on from one derivation to the next and stops at two, so two derivations with one usable
// score each give RecordExtent(node, 1) and then RecordExtent(node, 2).
class CheckJExtentEquivGraphWalker : public GraphWalker {
public:
    CheckJExtentEquivGraphWalker(AlternateReadingFinder& finder) : GraphWalker(finder.Graph()), finder_(finder) {}

protected:
    bool OnVisit(int relation, ForestNodeRef node, DerivationRef derivation, int event) override {
        if (event == kBeforeDerivation) return !FirstScoreUsable(graph_, derivation);
        if (event != kBeforeNode) return false;
        if (relation == kRelationContainsUsable) return false;
        if (relation == kRelationSame) {
            int counted = 0;
            for (DerivationRef d = forest_.FirstDerivation(node); d && counted < 2; d = forest_.NextDerivation(d)) {
                const ScoreRecord record = graph_.DerivationRecord(d);
                for (int i = 0; i <= graph_.scoresPerList && IsUsableScore(record.Score(i)) && counted < 2; ++i)
                    finder_.RecordExtent(node, ++counted);
            }
        }
        return true;
    }

private:
    AlternateReadingFinder& finder_;
};

// Offers the scores of each node that equals the range to the finder's shared top list, so several
// nodes over one extent compete for the same places.
class GetBestTopScoresGraphWalker : public GraphWalker {
public:
    GetBestTopScoresGraphWalker(AlternateReadingFinder& finder) : GraphWalker(finder.Graph()), finder_(finder) {}

protected:
    bool OnVisit(int relation, ForestNodeRef node, DerivationRef derivation, int event) override {
        if (event == kBeforeDerivation) return !FirstScoreUsable(graph_, derivation);
        if (event != kBeforeNode) return false;
        if (relation == kRelationContainsUsable) return false;
        if (relation == kRelationSame) {
            const ScoreRecord record = graph_.NodeRecord(node);
            // Leaving at the first refusal relies on the node's list running from best to worst:
            // once one score fails to get in, the later ones could not either.
            for (int i = 0; i < graph_.scoresPerList && IsUsableScore(record.Score(i)); ++i)
                if (!finder_.InsertTopEntry(record.Score(i), record.Code(i), node)) break;
        }
        return true;
    }

private:
    AlternateReadingFinder& finder_;
};

}  // namespace

// Rebuilds score lists so that position j is the best reading that uses top
// entry j.
class PinnableScoreGraphWalker : public GraphWalker {
public:
    PinnableScoreGraphWalker(AlternateReadingFinder& finder) : GraphWalker(finder.Graph()), finder_(finder) {}

protected:
    // Control runs from the outside in and back. Before a node its slots are cleared, or filled if
    // it equals the range; after a derivation its slots are computed from its children; after a
    // node they are merged from its derivations. During this pass slot j stands for top entry j
    // and not for rank j, so a usable slot may follow an unusable one.
    bool OnVisit(int relation, ForestNodeRef node, DerivationRef derivation, int event) override {
        const int k = checkCount_;
        switch (event) {
            case kBeforeNode: {
                // Nodes in other relations keep their ordinary lists. PinOneChild depends on that,
                // since it reads slot 0 of the sibling as its best score.
                if (relation != kRelationContainsUsable && relation != kRelationContains && relation != kRelationSame)
                    return true;
                // The record is written to and not stored back, so this code depends on
                // ScoreRecord being a view of the graph's data.
                ScoreRecord record = graph_.NodeRecord(node);
                // Old scores must go first, because MergePinned replaces a usable score only by a
                // greater one and a leftover could win a slot.
                for (int j = 0; j < k; ++j) record.SetScore(j, kEndScore);
                if (relation == kRelationSame) {
                    for (int j = 0; j < k; ++j) {
                        // Entry j belongs to exactly one node; in other nodes over the same extent
                        // slot j stays at the end mark, which keeps the reading tied to that node.
                        if (finder_.topEntries[j].node != node) continue;
                        record.SetScore(j, finder_.topEntries[j].score);
                        record.SetCode(j, finder_.topEntries[j].code);
                    }
                }
                record.SetFlag(kRecordPinned, true);
                return relation == kRelationSame;
            }
            case kAfterDerivation:
                PinDerivation(relation, derivation);
                return false;
            case kAfterNode:
                MergePinned(node);
                return false;
            default:
                return false;
        }
    }

private:
    // Gives each slot the score of the derivation when top entry j is used below it. If neither of
    // two children holds the range, or there is no first child, no entry can come through and the
    // slots get the end mark.
    void PinDerivation(int relation, DerivationRef derivation) {
        const int k = checkCount_;
        const DerivationFacts facts = forest_.DerivationFactsOf(derivation);
        ScoreRecord record = graph_.Record(facts.record);
        const Extent range{graph_.rangeStart, graph_.rangeEnd};
        if (relation != kRelationContains && facts.first) {
            if (facts.second) {
                const bool firstHolds = Contains(graph_.ExtentOf(facts.first), range);
                const bool secondHolds = Contains(graph_.ExtentOf(facts.second), range);
                if (firstHolds != secondHolds) {
                    if (firstHolds) PinOneChild(record, facts.first, facts.second, true);
                    else PinOneChild(record, facts.second, facts.first, false);
                } else if (!firstHolds) {
                    for (int j = 0; j < k; ++j) record.SetScore(j, kEndScore);
                }
            } else {
                const ScoreRecord child = graph_.NodeRecord(facts.first);
                for (int j = 0; j < k; ++j) record.SetScore(j, child.Score(j));
            }
            // The derivation's own score is added after the children are combined, and to usable
            // slots only, so the end mark is not shifted. A pinned child at -3.0, a sibling at
            // -1.5 and an own score of -0.5 give -5.0.
            for (int j = 0; j < k; ++j)
                if (IsUsableScore(record.Score(j))) record.SetScore(j, record.Score(j) + facts.score);
        } else {
            for (int j = 0; j < k; ++j) record.SetScore(j, kEndScore);
        }
        record.SetFlag(kRecordPinned, true);
    }

    // Combines slot j of the child that holds the range with the best score of the other child.
    // Without a usable best score there, no slot of the derivation can be used.
    void PinOneChild(ScoreRecord& record, ForestNodeRef pinned, ForestNodeRef other, bool pinnedIsFirst) {
        const int k = checkCount_;
        const float h = graph_.NodeRecord(other).Score(0);
        const ScoreRecord child = graph_.NodeRecord(pinned);
        for (int j = 0; j < k; ++j) {
            if (!IsUsableScore(h)) {
                record.SetScore(j, kEndScore);
                continue;
            }
            const float s = child.Score(j);
            record.SetScore(j, IsUsableScore(s) ? s + h : kEndScore);
            // The code packs the slot taken from each child, the first in the low byte and the
            // second in the high byte. The sibling's part is 0, its best slot: for j = 3 the code
            // is 3 when the pinned child is first and 0x0300 when it is second.
            record.SetCode(j, static_cast<std::uint16_t>(pinnedIsFirst ? j : j << 8));
        }
    }

    // Takes, for each slot, the best score among the node's derivations; on a tie the earlier
    // derivation stays.
    void MergePinned(ForestNodeRef node) {
        const int k = checkCount_;
        ScoreRecord record = graph_.NodeRecord(node);
        int r = 0;
        for (DerivationRef d = forest_.FirstDerivation(node); d; d = forest_.NextDerivation(d)) {
            ScoreRecord derivation = graph_.DerivationRecord(d);
            bool gave = false;
            for (int j = 0; j < k; ++j) {
                const float s = derivation.Score(j);
                // Slots follow the top entries and are not sorted, so an unusable one must not end
                // the loop.
                if (!IsUsableScore(s)) continue;
                if (IsUsableScore(record.Score(j)) && !(s > record.Score(j))) continue;
                if (r >= kMaxContributors) throw HitLimitException();
                record.SetScore(j, s);
                // The low five bits hold the slot and the rest the contributor's number, so r = 2
                // and j = 3 give 67. This needs j below 32.
                record.SetCode(j, static_cast<std::uint16_t>(r << 5 | j));
                gave = true;
            }
            // r numbers only derivations that gave a slot, and the others are flagged as pruned,
            // so counting the unpruned ones leads back to r. A derivation whose slot is later
            // taken by a better one keeps its number, which leaves codes already written correct.
            derivation.SetFlag(kRecordPruned, !gave);
            if (gave) ++r;
        }
    }

    AlternateReadingFinder& finder_;
};

// seenExtents is emptied here and not in FindRange. An extent noted once in one search counts as
// already seen in the next, so call this between independent searches.
void AlternateReadingFinder::Init() {
    topCount = 0;
    seenExtents.clear();
    rangeStart = rangeEnd = 0xFFFF;
    foundStart = foundEnd = 0xFFFF;
    found = false;
    excludeExact = false;
}

// Brings the request into bounds, moves it to source coordinates if a known extent allows, and
// then searches the forest directly or through the generation tree.
int AlternateReadingFinder::FindRange(std::uint16_t start, std::uint16_t end, std::uint16_t flags) {
    found = false;
    excludeExact = (flags & kRangeExcludeExact) != 0;
    const bool target = (flags & kRangeInTarget) != 0;
    GenerationNode* root = graph_.generationRoot.get();
    if (target && !root) return kNoAlternates;

    std::uint16_t low = 0, high = 0;
    if (target) {
        high = root->targetEnd;
    } else if (forest_.WordCount() > 0) {
        low = forest_.Word(0).start;
        high = forest_.Word(forest_.WordCount() - 1).end;
    }
    // With no words both bounds are 0 and the range collapses to 0-0. With words over 4-40, a
    // request for 0-100 becomes 4-40.
    Extent range{std::clamp(start, low, high), std::clamp(end, low, high)};

    bool knownUsed = false;
    bool sourceSide = !target;
    if (target) {
        for (const Extent& known : graph_.extents) {
            // Known extents are in source characters while the range is in output bytes, so the
            // tree is used to find where each one lands in the output.
            const RangeNode node = FindNodeForRange(graph_, root, known);
            if (node.found && node.targetStart <= range.start && node.targetEnd >= range.end) {
                range = known;
                knownUsed = true;
                // From here the range is in source characters, so the widening below applies to it
                // as well.
                sourceSide = true;
                break;
            }
        }
    }
    if (sourceSide) {
        const Extent* longest = nullptr;
        // Among known extents around the range the longest wins, and the first of equal length, so
        // the search starts from the widest one already known.
        for (const Extent& known : graph_.extents)
            if (Contains(known, range) && (!longest || Length(known) > Length(*longest))) longest = &known;
        if (longest) {
            range = *longest;
            knownUsed = true;
        }
    }

    rangeStart = range.start;
    rangeEnd = range.end;
    // Here the range is still in output bytes, which the forest walk cannot compare with node
    // extents, so the generation tree has to lead to the forest nodes.
    if (!knownUsed && target) {
        if (root->targetEnd < range.end) return kNoAlternates;
        CheckJExtent(root);
    } else {
        GetExtentsGraphWalker walker(*this);
        walker.Walk(forest_.FirstRoot(), range, topCount);
    }

    if (!found) return kNoAlternates;
    // The function writes to the graph only from here on, so a failed search leaves the range it
    // held before.
    graph_.rangeStart = foundStart;
    graph_.rangeEnd = foundEnd;
    graph_.rangeSet = 1;
    if (root) {
        // If no tree node matches, the default RangeNode puts false and 0xFFFF bounds into the
        // graph, replacing positions of an earlier range.
        const RangeNode node = FindNodeForRange(graph_, root, Extent{foundStart, foundEnd});
        graph_.rangeNodeFound = node.found;
        graph_.rangeNodeStart = node.targetStart;
        graph_.rangeNodeEnd = node.targetEnd;
    }
    return 0;
}

// An extent qualifies on a node's second reading or on its second sighting. Shorter beats longer,
// and equal lengths are decided by the smaller overhang: for range 10-20, 8-22 (overhang 2) beats
// 6-20 (overhang 4).
void AlternateReadingFinder::RecordExtent(ForestNodeRef node, int i) {
    const Extent e = graph_.ExtentOf(node);
    if (found) {
        const Extent best{foundStart, foundEnd};
        const auto overhang = [&](Extent x) {
            return std::max(static_cast<int>(rangeStart) - static_cast<int>(x.start),
                            static_cast<int>(x.end) - static_cast<int>(rangeEnd));
        };
        const bool better = Length(e) < Length(best) || (Length(e) == Length(best) && overhang(e) < overhang(best));
        // The extent is dropped without being noted as seen. Nothing is lost, because the best
        // extent only improves and one that loses now cannot win later.
        if (!better) return;
    }
    if (i > 1 || std::find(seenExtents.begin(), seenExtents.end(), e) != seenExtents.end()) {
        found = true;
        foundStart = e.start;
        foundEnd = e.end;
    } else {
        seenExtents.push_back(e);
    }
}

// Descends to the innermost tree node that covers the output range and works back outwards until a
// forest node yields an extent. A return without a result, as on partial overlap, lets the
// enclosing call try its own node.
void AlternateReadingFinder::CheckJExtent(GenerationNode* chain) {
    for (GenerationNode* p = chain; p; p = p->nextSibling) {
        // Ends are exclusive: a node at 0-12 lies beside a range of 12-20 and is skipped.
        if (p->targetEnd <= rangeStart || p->targetStart >= rangeEnd) continue;
        if (!(p->targetStart <= rangeStart && p->targetEnd >= rangeEnd)) return;
        // The exact node is passed over together with everything below it, which leaves the search
        // to the enclosing nodes.
        if (excludeExact && p->targetStart == rangeStart && p->targetEnd == rangeEnd) return;
        // Children go first so that the tightest node gets the first chance; the node itself is
        // tried only if they found nothing.
        CheckJExtent(p->firstChild);
        if (!found && p->forestNode) {
            CheckJExtentEquivGraphWalker walker(*this);
            walker.Walk(forest_.FirstRoot(), graph_.ExtentOf(p->forestNode), topCount);
        }
        return;
    }
}

// Keeps topEntries in descending order, with a new entry placed after older ones of equal score.
// scoresPerList must be at least 1 and at most kMaxScoresPerList, since it indexes the array.
bool AlternateReadingFinder::InsertTopEntry(float score, std::uint16_t code, ForestNodeRef node) {
    const int n = graph_.scoresPerList;
    if (topCount == n && !(score > topEntries[n - 1].score)) return false;
    int place = 0;
    while (place < topCount && topEntries[place].score >= score) ++place;
    // A full list loses its last entry in the shift. With three places holding -1, -2, -4,
    // inserting -1.5 gives place 1 and last 2, and the result is -1, -1.5, -2.
    const int last = std::min<int>(topCount, n - 1);
    for (int i = last; i > place; --i) topEntries[i] = topEntries[i - 1];
    topEntries[place] = TopEntry{node, score, code};
    if (topCount < n) ++topCount;
    return true;
}

int AlternateReadingFinder::SelectTopReadings(std::uint16_t& count) {
    const Extent range{graph_.rangeStart, graph_.rangeEnd};
    topCount = 0;
    GetBestTopScoresGraphWalker best(*this);
    best.Walk(forest_.FirstRoot(), range, 0);
    const int k = topCount;

    PinnableScoreGraphWalker pinned(*this);
    // This walk must follow the first one, because it overwrites the very score lists from which
    // the top entries were read.
    pinned.Walk(forest_.FirstRoot(), range, static_cast<std::uint16_t>(k));

    // The loop runs to k inclusive so that an end mark closes the list; topScores and readingOrder
    // therefore need k + 1 places.
    for (int i = 0; i <= k; ++i) {
        graph_.topScores[i] = kEndScore;
        graph_.readingOrder[i] = static_cast<std::uint16_t>(i);
    }
    int c = 0;
    // Merges the roots the way MergePinned merges derivations: c counts the roots that gave a
    // slot, the others are flagged as pruned, and ties stay with the earlier root.
    for (ForestNodeRef root = forest_.FirstRoot(); root; root = forest_.NextRoot(root)) {
        ScoreRecord record = graph_.NodeRecord(root);
        bool gave = false;
        for (int j = 0; j < k; ++j) {
            const float s = record.Score(j);
            if (!IsUsableScore(s)) continue;
            if (IsUsableScore(graph_.topScores[j]) && !(s > graph_.topScores[j])) continue;
            graph_.topScores[j] = s;
            graph_.topCodes[j] = static_cast<std::uint16_t>(c << 5 | j);
            gave = true;
        }
        record.SetFlag(kRecordPruned, !gave);
        if (gave) ++c;
    }
    graph_.topPinnedByWalk = 1;

    // Sorts by score and moves the three arrays together, so readingOrder still tells which top
    // entry a reading came from. Scores -5, -3, -4 become -3, -4, -5 with readingOrder 1, 2, 0.
    for (int i = 0; i < k; ++i) {
        int best = i;
        for (int j = i + 1; j < k; ++j)
            if (graph_.topScores[j] > graph_.topScores[best]) best = j;
        if (best != i) {
            std::swap(graph_.topScores[i], graph_.topScores[best]);
            std::swap(graph_.topCodes[i], graph_.topCodes[best]);
            std::swap(graph_.readingOrder[i], graph_.readingOrder[best]);
        }
    }
    graph_.readingCount = static_cast<std::uint16_t>(k);
    count = static_cast<std::uint16_t>(k);
    graph_.topSelected = 1;
    return 0;
}

// The node positions came from the tree that is dropped here, so rangeNodeFound goes with it. The
// range itself and the top list stay for building the chosen reading.
void AlternateReadingFinder::ResetForReading(std::uint16_t index) {
    graph_.generationRoot.reset();
    graph_.rangeNodeFound = 0;
    graph_.chosenReading = index;
}

// A null tree gives a result with found false. Where nested nodes share one extent the outer one
// is returned, since a node is tested before its children.
RangeNode FindNodeForRange(const ScoreGraph& graph, const GenerationNode* tree, Extent range) {
    for (const GenerationNode* node = tree; node; node = node->nextSibling) {
        if (node->forestNode && graph.ExtentOf(node->forestNode) == range)
            return RangeNode{true, node->targetStart, node->targetEnd};
        const RangeNode below = FindNodeForRange(graph, node->firstChild, range);
        if (below.found) return below;
    }
    return RangeNode{};
}

}  // namespace mv
