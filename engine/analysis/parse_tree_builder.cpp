/*
 * Turns the filled chart of one sentence into a chain of scored root nodes. BuildResult asks
 * BuildNodes for the whole-sentence derivations; BuildNodes builds the daughters first, scores
 * each pairing, merges equal records through Intern and hangs each way of making a node on it
 * through AddAlternative. Results stay in built_ per derivation, so a shared daughter is built
 * once. If no root comes out and the fallback option is on, FragmentCover joins the cheapest split
 * into spans under one top node. The chart must be complete first, and the remembered results tie
 * a builder to that one chart.
 */
#include "engine/analysis/parse_tree_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/analysis/chart_cells.h"
#include "engine/analysis/edge_score.h"
#include "engine/analysis/feature_set.h"
#include "engine/analysis/grammar_tables.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/sentence_analysis.h"

namespace mv {

namespace {

// The order of the nodes depends on this number, since BuildNodes sorts them by bucket; another
// value would reorder nodes and so alternatives and roots.
constexpr std::uint32_t kBuckets = 4001;
constexpr std::size_t kMaxFragments = 256;
constexpr int kGlom = 19;
constexpr int kGlomTop = 20;
constexpr int kRawWords = 38;
constexpr int kLink = 15000;

// One category that may stand as a fragment. A lower cost is preferred by the cover;
// variantOneOnly limits the entry to derivations carrying kVariant.
struct FragmentCategory {
    int code;
    int cost;
    bool variantOneOnly;
};

const std::vector<FragmentCategory>& FragmentTable() {
    // The names are turned into codes once, on the first call, and the table is shared by all
    // builders from then on.
    static const std::vector<FragmentCategory> table = [] {
        const std::pair<const char*, std::pair<int, bool>> rows[] = {
            {"S", {1, false}},   {"S0", {3, true}},   {"Q0", {3, true}},  {"Q1", {3, true}},   {"NP", {3, true}},
            {"PP", {5, true}},   {"VP", {5, true}},   {"ADJP", {5, true}}, {"ADVP", {5, true}}, {"RC1", {7, true}},
            {"RC2", {7, true}},  {"S01", {7, false}}, {"S1", {7, true}},  {"NPPOS1", {7, true}}};
        std::vector<FragmentCategory> out;
        for (const auto& [name, value] : rows) out.push_back({POSCodeOfName(name), value.first, value.second});
        return out;
    }();
    return table;
}

const FragmentCategory* FragmentEntry(const Derivation& d) {
    // The first row that fits wins. A category listed with variantOneOnly gives null for a
    // derivation without kVariant, just like a category that is not listed.
    for (const FragmentCategory& f : FragmentTable())
        if (f.code == d.category && (!f.variantOneOnly || (d.flags & Derivation::kVariant) != 0)) return &f;
    return nullptr;
}

bool SameSlot(const SemanticSlot& a, const SemanticSlot& b) {
    // Only the low three flag bits count for equality; slots that differ in higher bits are still
    // merged.
    if ((a.flags & 7) != (b.flags & 7)) return false;
    for (int i = 0; i < SemanticSlot::kAtomCount; ++i) {
        if (a.atoms[i] != b.atoms[i]) return false;
        // Atoms end at the first zero. Both sides are zero here, so whatever stands behind it is
        // ignored, as it is in Hash.
        if (a.atoms[i] == 0) break;
    }
    for (int k = 0; k < SemanticSlot::kWordCount; ++k) {
        // Most words are empty: no call for those.
        if (a.words[k][0] != b.words[k][0]) return false;
        if (a.words[k][0] != 0 && strncmp(a.words[k], b.words[k], SemanticSlot::kWordSize) != 0) return false;
    }
    return true;
}

bool SameReading(const ScoringRecord& a, const ScoringRecord& b) {
    // Presence is compared first, so the dereferences below happen only when both sides hold a
    // value.
    if (a.finePOS.has_value() != b.finePOS.has_value() || a.paraphrase.has_value() != b.paraphrase.has_value())
        return false;
    if (a.finePOS && (a.finePOS->EntryRep() != b.finePOS->EntryRep() || a.finePOS->Id() != b.finePOS->Id()))
        return false;
    if (a.paraphrase && (a.paraphrase->EntryRep() != b.paraphrase->EntryRep() || a.paraphrase->Id() != b.paraphrase->Id()))
        return false;
    return true;
}

// Everything Hash reads takes part here, so equal nodes hash alike.
bool SameNode(const ScoringRecord& a, const ScoringRecord& b) {
    // Category, features and span are not compared. The span is the same for all records of one
    // table, and where the others differ the node keeps those of the record that came first.
    if (a.flags != b.flags || a.wordCount != b.wordCount || a.secondCount != b.secondCount ||
        a.carried != b.carried || !SameReading(a, b))
        return false;
    for (int s = 0; s < 4; ++s)
        if (!SameSlot(a.slots[s], b.slots[s])) return false;
    return true;
}

std::uint32_t Hash(const ScoringRecord& r) {
    // The sum is formed in floating point and cut to an integer once, so a fractional part is lost
    // after adding, not term by term.
    std::int32_t h = static_cast<std::int32_t>(3.0 * r.secondCount + 2.0 * r.flags + 5.0 * r.carried);
    h += 7 * r.wordCount;
    int g = 1;
    // Weights run 1 to 9 and start again, continuing across slots. With flags, secondCount and
    // carried zero, wordCount 2 and just the atoms 10 and 20, the hash is 14 + 1*10 + 2*20 = 64.
    auto term = [&](int value) {
        h += g * value;
        g = g == 9 ? 1 : g + 1;
    };
    for (const SemanticSlot& slot : r.slots) {
        for (int i = 0; i < SemanticSlot::kAtomCount && slot.atoms[i] != 0; ++i) term(slot.atoms[i]);
        for (int k = 0; k < SemanticSlot::kWordCount && slot.words[k][0] != 0; ++k)
            for (int c = 0; c < SemanticSlot::kWordSize && slot.words[k][c] != 0; ++c)
                term(static_cast<signed char>(slot.words[k][c]));
    }
    // The sum may be negative. Converting to unsigned before the remainder keeps the bucket within
    // 0 to 4000.
    return static_cast<std::uint32_t>(h) % kBuckets;
}

}  // namespace

ParseTreeBuilder::ParseTreeBuilder(SentenceAnalysis& analysis, const GrammarTables& grammar, EdgeScore& score,
                                   const std::vector<bool>& boundary, const std::vector<bool>& comma)
    : analysis_(analysis), grammar_(grammar), score_(score), boundary_(boundary), comma_(comma),
      words_(analysis.wordCount) {}

void ParseTreeBuilder::Reset(SentenceAnalysis& analysis) { analysis.forest.Reset(); }

bool ParseTreeBuilder::PreferMarked() const {
    return (analysis_.analysisFlags & SentenceAnalysis::kPreferMarkedReadings) != 0;
}

// Gives the node for a record, making one if none in the table equals it. On a match the record is
// dropped, and the caller then adds its alternative to the node already there, which is how
// several derivations come to share a node.
ParseTreeNode* ParseTreeBuilder::Intern(std::vector<Interned>& table, ScoringRecord&& record) {
    // A derivation's table holds a node or two and most records are already
    // in it: comparing first leaves the hash to the new ones.
    for (const Interned& known : table)
        if (SameNode(known.node->record, record)) return known.node;
    const std::uint32_t bucket = Hash(record);
    ParseTreeNode* node = analysis_.forest.NewNode(std::move(record));
    table.push_back({node, bucket, table.size()});
    return node;
}

// Records one way of building a node. Daughters must be finished, because their tree counts, and
// in prefer-marked mode their scores, are read now and not updated later.
void ParseTreeBuilder::AddAlternative(ParseTreeNode* node, ParseTreeNode* first, ParseTreeNode* second,
                                      std::uint16_t rule, float score) {
    // Each choice on the left combines with each on the right: daughters with 2 and 3 trees add 6,
    // and a node without daughters adds 1. The count grows even when the alternative itself is
    // rejected below.
    float count = 1.0f;
    if (first != nullptr) count = first->treeCount;
    if (second != nullptr) count *= second->treeCount;
    node->treeCount += count;
    if (PreferMarked()) {
        // In this mode a node keeps a single alternative whose score covers the whole subtree. The
        // daughters' scores are already such totals, so adding one level is enough.
        float cumulative = score;
        if (first != nullptr && first->alternatives != nullptr) cumulative += first->alternatives->score;
        if (second != nullptr && second->alternatives != nullptr) cumulative += second->alternatives->score;
        NodeAlternative* alternative = node->alternatives;
        if (alternative == nullptr) {
            alternative = analysis_.forest.NewAlternative();
            alternative->id = analysis_.forest.NextId();
            // The one alternative is made on first use and then overwritten in place, keeping its
            // id. An equal score does not return here, so of tied candidates the last one stays.
            node->alternatives = alternative;
        } else if (cumulative < alternative->score) {
            return;
        }
        alternative->first = first;
        alternative->second = second;
        alternative->rule = rule;
        alternative->score = cumulative;
        return;
    }
    NodeAlternative* alternative = analysis_.forest.NewAlternative();
    alternative->id = analysis_.forest.NextId();
    alternative->first = first;
    alternative->second = second;
    alternative->rule = rule;
    alternative->score = score;
    // Otherwise all alternatives are kept, newest first, and each score is that of its own step
    // without the daughters.
    alternative->next = node->alternatives;
    node->alternatives = alternative;
}

// Fills the part of a record that follows from the chart alone. x is the span's length less one
// and e its last word, so x = 2, e = 6 means words 4 to 6. The word count is left to the caller.
ScoringRecord ParseTreeBuilder::RecordFor(int x, int e, const Derivation& d) const {
    const SpanCell& cell = analysis_.cells[CellIndex(x, e)];
    ScoringRecord r;
    r.category = d.category;
    r.features = d.features;
    if ((d.flags & Derivation::kVariant) != 0) r.flags |= ScoringRecord::kVariant;
    if (d.category >= kFirstIntermediateCategory)
        r.flags |= ScoringRecord::kIntermediate;
    else if (!IsFunctionCategory(d.category))
        r.flags |= ScoringRecord::kContent;
    if ((cell.flags & SpanCell::kMarkedSpan) != 0) r.flags |= ScoringRecord::kMarkedSpan;
    // Reads the mark CommaCheck may have set in the rule, so for binary derivations CommaCheck has
    // to run first.
    if ((d.rule & Derivation::kCommaCheckedRule) != 0) r.flags |= ScoringRecord::kCommaMark;
    if (d.category < kFirstIntermediateCategory && (cell.flags2 & SpanCell::kHyphenGroupGap) != 0)
        r.flags |= ScoringRecord::kHyphenGroup;
    r.spanLength = static_cast<std::uint16_t>(x);
    r.spanEnd = static_cast<std::uint16_t>(e);
    return r;
}

// Marks the derivation's rule when it joins X and Y across a one-word comma and both fit a listed
// pattern. The mark is written into the chart's derivation itself, so it reaches the record, the
// score call and the stored alternative.
void ParseTreeBuilder::CommaCheck(int x, int e, Derivation& d) {
    const std::uint16_t rule = d.rule & 0x7FFF;
    if (rule >= grammar_.commaRules.size() || grammar_.commaRules[rule] == 0) return;
    // A boundary right after the span's last word rules the mark out; at the end of the sentence
    // there is no next word to test.
    if (static_cast<std::size_t>(e + 1) < boundary_.size() && boundary_[e + 1]) return;
    static const int np = POSCodeOfName("NP"), n1 = POSCodeOfName("N1"), n2 = POSCodeOfName("N2"),
                     npList = POSCodeOfName("NP_CommaList"), n2List = POSCodeOfName("N2_CommaList");
    const int triples[3][3] = {{np, np, npList}, {n1, n1, npList}, {n2, n2, n2List}};
    // link holds the right daughter's length less one. For x = 4, e = 6, link 1 the span is words
    // 2 to 6, the right daughter words 5 to 6, and the left gets x = 2, e = 4, that is words 2 to
    // 4.
    const int s = d.link;
    const int leftX = x - s - 1, leftE = e - s - 1;
    const SpanCell& leftCell = analysis_.cells[CellIndex(leftX, leftE)];
    const SpanCell& rightCell = analysis_.cells[CellIndex(s, e)];
    const Derivation& left = leftCell.derivations[d.firstLink];
    const Derivation& right = rightCell.derivations[d.secondLink];
    // X must not be an intermediate category. Y must be a triple's first category, and the result
    // either the second one as a variant or the list category. Y's features then have to pass the
    // grammar's comma constraint.
    auto matches = [&](const Derivation& xd, const Derivation& yd, const SpanCell& yCell) {
        if (xd.category >= kFirstIntermediateCategory) return false;
        bool shape = false;
        for (const auto& t : triples)
            if (yd.category == t[0] &&
                ((d.category == t[1] && (d.flags & Derivation::kVariant) != 0) || d.category == t[2]))
                shape = true;
        if (!shape) return false;
        const std::uint16_t constraints[3] = {0, 0, grammar_.commaConstraint};
        return FeatureConstraint::Test(grammar_, constraints, FeatureString::At(yCell.featureStore, yd.features));
    };
    // link doubles as a marker: two special values mean a word or a unary step, and neither has a
    // split to look into.
    auto binary = [](const Derivation& b) { return b.link != Derivation::kLexical && b.link != Derivation::kUnary; };
    // X, comma, Y with the comma the right daughter's left daughter.
    if (binary(right)) {
        const int rs = right.link;
        const int rlX = s - rs - 1, rlE = e - rs - 1;
        // An x of zero is a span of one word, so this asks whether the right daughter starts with
        // a lone comma. Y is then the rest of the right daughter.
        if (rlX == 0 && static_cast<std::size_t>(rlE) < comma_.size() && comma_[rlE]) {
            const SpanCell& yCell = analysis_.cells[CellIndex(rs, e)];
            if (matches(left, yCell.derivations[right.secondLink], yCell)) {
                d.rule |= Derivation::kCommaCheckedRule;
                return;
            }
        }
    }
    // Or the left daughter's right daughter.
    if (!binary(left)) return;
    const int ls = left.link;
    // A link of zero makes the left daughter's right part the single word at leftE. X is what
    // stands before that comma, and Y is the whole right daughter.
    if (ls == 0 && comma_[leftE]) {
        const SpanCell& xCell = analysis_.cells[CellIndex(leftX - ls - 1, leftE - ls - 1)];
        if (matches(xCell.derivations[left.firstLink], right, rightCell)) d.rule |= Derivation::kCommaCheckedRule;
    }
}

// Drops alternatives scoring too far below the best of this derivation's nodes, then nodes left
// with none. It relies on the subtree totals kept in prefer-marked mode. Tree counts are not
// lowered.
void ParseTreeBuilder::Prune(int x, std::vector<ParseTreeNode*>& nodes) {
    // m is the number of places a span of this length can take in the sentence. One place means
    // the whole sentence, whose nodes are not pruned.
    const int m = words_ - x;
    if (nodes.empty() || m == 1) return;
    float best = -1e30f;
    for (const ParseTreeNode* node : nodes)
        for (const NodeAlternative* a = node->alternatives; a != nullptr; a = a->next) best = std::max(best, a->score);
    const float margin = analysis_.pruningMargin;
    // Longer spans have fewer places and get a tighter limit: m = 4 allows 0.4 of the margin, m =
    // 16 allows 0.8. At m = 25 the formula would reach the full margin, which is where the fixed
    // limit takes over.
    const float threshold = m > 24 ? best - margin : best - std::sqrt(static_cast<float>(m)) * margin * 0.2f;
    std::vector<ParseTreeNode*>& kept = pruneKept_;
    kept.clear();
    for (ParseTreeNode* node : nodes) {
        // Word nodes take part in finding the best score but keep their own alternatives, so
        // pruning does not remove a word's reading.
        if ((node->record.flags & ScoringRecord::kLexical) == 0) {
            NodeAlternative** link = &node->alternatives;
            while (*link != nullptr) {
                // link points at the pointer leading to the current entry, so removing the head
                // needs no special case. It moves on only when the entry stays, because after a
                // removal it already leads to the next one.
                if ((*link)->score < threshold)
                    *link = (*link)->next;
                else
                    link = &(*link)->next;
            }
        }
        if (node->alternatives != nullptr) kept.push_back(node);
    }
    nodes.swap(kept);
}

// Each derivation's nodes are stored once and never replaced, and the deque keeps
// them in place, so callers hold on to the vectors returned.
const std::vector<ParseTreeNode*>& ParseTreeBuilder::BuildNodes(int x, int e, int i) {
    static const std::vector<ParseTreeNode*> none;
    const std::size_t cellIndex = CellIndex(x, e);
    // A derivation index outside the cell yields no nodes rather than an error.
    if (i < 0 || i >= analysis_.cells[cellIndex].count) return none;
    const std::uint32_t known = BuiltIndex(cellIndex, i);
    // A unary cycle inside one cell stops at the derivation in progress.
    if (known == kInProgress) return none;
    if (known != 0) return built_[known - 1];
    BuiltIndex(cellIndex, i) = kInProgress;
    SpanCell& cell = analysis_.cells[CellIndex(x, e)];
    // A table of this call's own (the calls nest), from those emptied before.
    std::vector<Interned> table;
    if (!spareTables_.empty()) {
        table = std::move(spareTables_.back());
        spareTables_.pop_back();
    }
    const bool wordByWord = (analysis_.analysisFlags & SentenceAnalysis::kWordByWordBuilt) != 0;
    // Starts at i and goes on while derivations carry kMoreFollow, so one result gathers the whole
    // run and equal nodes from different derivations in it are merged.
    for (int at = i; at < cell.count; ++at) {
        Derivation& d = cell.derivations[at];
        if (d.link == Derivation::kLexical) {
            const Reading& reading = analysis_.ReadingAt(d.firstLink);
            const FinePOS_EX& finePOS = reading.finePOS;
            auto* learning = finePOS.Entry().GetDictionary().GetLearningInterface(true);
            const SelectionModeFlags& selection = analysis_.selectionMode;
            // Decides whether a translation may be used. Usage 0 always passes, and 1 to 3 need
            // the matching selection flag. A domain-only translation must fit the sentence's
            // domains or have a recorded weight. A recorded weight of -1 blocks it unless disabled
            // ones are allowed. Word-by-word mode skips all of this.
            auto usable = [&](const Paraphrase_EX& p, bool allowDisabled) {
                if (wordByWord) return true;
                const int usage = p.UsageCondition();
                const bool allowed = usage == 0 || (usage == 1 && selection.first) ||
                                     (usage == 2 && selection.second) || (usage == 3 && selection.third);
                if (!allowed) return false;
                float weight = 0.0f;
                const bool recorded = learning != nullptr && learning->GetWeight(finePOS, p, weight);
                if (p.ParaphraseDomainOnly() && !analysis_.domainCounts.ParaphraseFitsDomains(p.Entry(), p) &&
                    !recorded)
                    return false;
                return allowDisabled || !(recorded && weight == -1.0f);
            };
            // Scored alike for each of the reading's translations: worked out once.
            const EdgeScore::ReadingParts parts = score_.ReadingPartsOf(finePOS, x, e);
            bool taken = false;
            // The second pass runs only if the first took nothing, and it lets in translations
            // with the weight -1. So a disabled translation is used when a reading has no other
            // usable one; the usage and domain tests still hold.
            for (int pass = 0; pass < 2 && !taken; ++pass) {
                for (auto it = finePOS.Paraphrases(); !it.AtEnd(); it.Next()) {
                    const Paraphrase_EX paraphrase = it.Current();
                    if (!usable(paraphrase, pass == 1)) continue;
                    ScoringRecord r = RecordFor(x, e, d);
                    r.flags |= ScoringRecord::kLexical;
                    if ((d.flags & Derivation::kMarkRestricted) != 0) r.flags |= ScoringRecord::kCommaMark;
                    r.finePOS = finePOS;
                    r.paraphrase = paraphrase;
                    r.wordCount = static_cast<std::uint8_t>(x + 1);
                    // Scoring has to come before Intern, which takes the record over; r must not
                    // be read after the move.
                    const float s = score_.WeightedSum(r, parts);
                    AddAlternative(Intern(table, std::move(r)), nullptr, nullptr, 0xFFFF, s);
                    taken = true;
                    // Word-by-word mode takes the reading's first translation and no more.
                    if (wordByWord) break;
                }
            }
            if (!taken) {
                // A reading without translations still stands for its word.
                ScoringRecord r = RecordFor(x, e, d);
                r.flags |= ScoringRecord::kLexical;
                r.finePOS = finePOS;
                r.wordCount = static_cast<std::uint8_t>(x + 1);
                const float s = score_.WeightedSum(r, parts);
                AddAlternative(Intern(table, std::move(r)), nullptr, nullptr, 0xFFFF, s);
            }
        } else if (d.link == Derivation::kUnary) {
            // The daughter lies in the same cell, so this call can come back to a derivation still
            // being built. It then gets an empty list and this step adds no node.
            const std::vector<ParseTreeNode*>& daughters = BuildNodes(x, e, d.firstLink);
            // The same for every daughter: made once, copied for each.
            const ScoringRecord base = RecordFor(x, e, d);
            for (ParseTreeNode* daughter : daughters) {
                ScoringRecord r = base;
                r.wordCount = daughter->record.wordCount;
                const float s = score_.WeightedSum(r, daughter, nullptr, d.rule);
                AddAlternative(Intern(table, std::move(r)), daughter, nullptr, d.rule, s);
            }
        } else {
            CommaCheck(x, e, d);
            const int s = d.link;
            // Both daughter spans are shorter than this one, so the recursion ends. If either list
            // is empty, the loops below make no node for this derivation.
            const std::vector<ParseTreeNode*>& lefts = BuildNodes(x - s - 1, e - s - 1, d.firstLink);
            const std::vector<ParseTreeNode*>& rights = BuildNodes(s, e, d.secondLink);
            const ScoringRecord base = RecordFor(x, e, cell.derivations[at]);
            for (ParseTreeNode* left : lefts)
                for (ParseTreeNode* right : rights) {
                    ScoringRecord r = base;
                    r.wordCount = static_cast<std::uint8_t>(left->record.wordCount + right->record.wordCount);
                    const float score = score_.WeightedSum(r, left, right, cell.derivations[at].rule);
                    AddAlternative(Intern(table, std::move(r)), left, right, cell.derivations[at].rule, score);
                }
        }
        if ((cell.derivations[at].flags & Derivation::kMoreFollow) == 0) break;
    }
    // Orders nodes by bucket, and within a bucket the latest first. Nodes added with buckets 9, 4,
    // 9 come out as second, third, first. Order is unique in a table, so the result does not
    // depend on how the sort treats equals.
    std::sort(table.begin(), table.end(), [](const Interned& a, const Interned& b) {
        return a.bucket != b.bucket ? a.bucket < b.bucket : a.order > b.order;
    });
    std::vector<ParseTreeNode*> nodes;
    nodes.reserve(table.size());
    for (const Interned& entry : table) nodes.push_back(entry.node);
    // Clearing keeps the memory, so a later call that takes this table over need not allocate
    // again.
    table.clear();
    spareTables_.push_back(std::move(table));
    if (PreferMarked()) Prune(x, nodes);
    built_.push_back(std::move(nodes));
    // The calls above may have grown the index: its place is taken again.
    BuiltIndex(cellIndex, i) = static_cast<std::uint32_t>(built_.size());
    return built_.back();
}

// Gives the slot of derivation i, which the caller must have checked against the cell's count. The
// reference holds until a call that adds another cell's slots, so it should be used at once and
// not kept across BuildNodes.
std::uint32_t& ParseTreeBuilder::BuiltIndex(std::size_t cellIndex, int i) {
    if (cellStart_.size() <= cellIndex) {
        cellStart_.resize(analysis_.cells.size(), kNoStart);
        // Room for every cell at once: grown cell by cell, the table was
        // copied again and again on long sentences.
        std::size_t all = 0;
        for (const SpanCell& cell : analysis_.cells) all += static_cast<std::size_t>(cell.count);
        builtIndex_.reserve(all);
    }
    std::size_t& start = cellStart_[cellIndex];
    if (start == kNoStart) {
        start = builtIndex_.size();
        builtIndex_.resize(builtIndex_.size() + analysis_.cells[cellIndex].count, 0);
    }
    return builtIndex_[start + static_cast<std::size_t>(i)];
}

// Rates a span as one fragment: 1 to 7 from the table, 11 if it merely has a derivation with a
// category below 14999, and 21 if it has neither. Derivations marked kAlternative do not count.
int ParseTreeBuilder::CellCost(int x, int e) const {
    const SpanCell& cell = analysis_.cells[CellIndex(x, e)];
    int cost = 1000;
    bool named = false;
    for (const Derivation& d : cell) {
        if ((d.flags & Derivation::kAlternative) != 0) continue;
        if (const FragmentCategory* f = FragmentEntry(d)) {
            cost = std::min(cost, f->cost);
            if (f->cost == 1) return 1;
        }
        if (d.category < 14999) named = true;
    }
    if (named) cost = std::min(cost, 11);
    return cost == 1000 ? 21 : cost;
}

// Finds the lowest cost of covering words s to t - 1, either as one piece or split in two, each
// part being solved the same way. Cost and split are stored in the cell, and since no cost is
// below 1, zero means not yet worked out.
int ParseTreeBuilder::CoverCost(int s, int t) {
    SpanCell& cell = analysis_.cells[SpanCellIndex(s, t - 1)];
    if (cell.coverCost != 0) return cell.coverCost;
    int cost = CellCost(t - 1 - s, t - 1);
    // The poor ratings grow with length: two words cost 20 with a plain category and 40 without
    // one. Two single words rated 3 each cost 3 + 3 + 10 = 16, so splitting wins.
    if (cost > 20)
        cost = (t - s) * 20;
    else if (cost > 10)
        cost = (t - s) * 10;
    int split = 0;
    // A split costs at least 1 + 1 + 10 = 12, so a span at 10 or less cannot gain from one. On
    // equal sums the whole span, or else the split furthest right, stays.
    if (cost > 10)
        for (int p = t - 1; p >= s + 1; --p) {
            const int sum = CoverCost(s, p) + CoverCost(p, t) + 10;
            if (sum < cost) {
                cost = sum;
                split = p;
            }
        }
    cell.coverCost = static_cast<std::uint16_t>(std::min(cost, 0xFFFF));
    cell.coverSplit = static_cast<std::uint16_t>(split);
    return cost;
}

// Lists the chosen pieces from left to right as half-open ranges. CoverCost must have run on the
// same range, since a split of zero is read as one whole piece; a real split is at least 1.
void ParseTreeBuilder::CollectFragments(int s, int t, std::vector<std::pair<int, int>>& out) {
    const SpanCell& cell = analysis_.cells[SpanCellIndex(s, t - 1)];
    if (cell.coverSplit == 0) {
        if (out.size() >= kMaxFragments) throw HitLimitException();
        out.emplace_back(s, t);
        return;
    }
    const int split = cell.coverSplit;
    CollectFragments(s, split, out);
    CollectFragments(split, t, out);
}

// Makes a joining node that matches no grammar rule: 0xFFFF stands for none, and its own score is
// 0.
ParseTreeNode* ParseTreeBuilder::LinkNode(int category, ParseTreeNode* first, ParseTreeNode* second, int x, int e) {
    ParseTreeNode* node = analysis_.forest.NewNode();
    node->record.category = category;
    node->record.flags = category >= kFirstIntermediateCategory ? ScoringRecord::kIntermediate : 0;
    node->record.spanLength = static_cast<std::uint16_t>(x);
    node->record.spanEnd = static_cast<std::uint16_t>(e);
    AddAlternative(node, first, second, 0xFFFF, 0.0f);
    return node;
}

ParseTreeNode* ParseTreeBuilder::FragmentCover() {
    const int n = words_;
    bool islandAtEnd = false;
    // Looks for a set type on any span of two or more words that ends at the last word. Such a
    // span must not be cut, so the last word is then not split off as its own fragment.
    for (int length = 2; length <= n; ++length)
        if (analysis_.cells[CellIndex(length - 1, n - 1)].setPOSType != 0) islandAtEnd = true;
    std::vector<std::pair<int, int>> fragments;
    if (n >= 2 && !islandAtEnd) {
        CoverCost(0, n - 1);
        CollectFragments(0, n - 1, fragments);
        // CollectFragments may have filled the list to its limit, so there has to be room for the
        // last word too.
        if (fragments.size() >= kMaxFragments) throw HitLimitException();
        fragments.emplace_back(n - 1, n);
    } else {
        CoverCost(0, n);
        CollectFragments(0, n, fragments);
    }
    std::vector<ParseTreeNode*> gloms;
    for (const auto& [s, t] : fragments) {
        const int x = t - 1 - s, e = t - 1;
        const SpanCell& cell = analysis_.cells[CellIndex(x, e)];
        std::vector<int> usable;
        for (int i = 0; i < cell.count; ++i)
            if ((cell.derivations[i].flags & Derivation::kAlternative) == 0 && FragmentEntry(cell.derivations[i]))
                usable.push_back(i);
        // Listed fragment categories come first; plain ones are used only when the span has none
        // of them.
        if (usable.empty())
            for (int i = 0; i < cell.count; ++i)
                if ((cell.derivations[i].flags & Derivation::kAlternative) == 0 && cell.derivations[i].category < 14999)
                    usable.push_back(i);
        ParseTreeNode* glom = analysis_.forest.NewNode();
        glom->record.category = kGlom;
        glom->record.spanLength = static_cast<std::uint16_t>(x);
        glom->record.spanEnd = static_cast<std::uint16_t>(e);
        for (const int i : usable) {
            const std::vector<ParseTreeNode*> nodes = BuildNodes(x, e, i);
            for (ParseTreeNode* node : nodes) AddAlternative(glom, node, nullptr, 0xFFFF, 0.0f);
        }
        // A glom must lead somewhere. If no derivation was usable, or none gave a node, a raw node
        // over the same words takes its place, flagged kExcluded.
        if (glom->alternatives == nullptr) {
            ParseTreeNode* raw = analysis_.forest.NewNode();
            raw->record.category = kRawWords;
            raw->record.flags = ScoringRecord::kExcluded;
            raw->record.spanLength = static_cast<std::uint16_t>(x);
            raw->record.spanEnd = static_cast<std::uint16_t>(e);
            AddAlternative(raw, nullptr, nullptr, 0xFFFF, 0.0f);
            AddAlternative(glom, raw, nullptr, 0xFFFF, 0.0f);
        }
        gloms.push_back(glom);
    }
    // GLOMTOP over the first fragment and a right-branching chain of links.
    ParseTreeNode* rest = gloms.size() > 1 ? gloms.back() : nullptr;
    // Runs from the last glom but one down to index 1. With four gloms the links are made for 2
    // and then 1, and the top joins glom 0 to them; with one or two gloms there are no links.
    for (std::size_t k = gloms.size() - 1; k-- > 1;) {
        const int x = n - 1 - fragments[k].first;
        rest = LinkNode(kLink, gloms[k], rest, x, n - 1);
    }
    return LinkNode(kGlomTop, gloms.front(), rest, n - 1, n - 1);
}

void ParseTreeBuilder::BuildResult() {
    const int n = words_;
    // Old results are cleared first, so an empty sentence ends with no roots and a sum of zero.
    analysis_.forest.SetRoots(nullptr);
    analysis_.forest.SetTreeCountSum(0.0f);
    std::vector<ParseTreeNode*> roots;
    if (n > 0) {
        const SpanCell& whole = analysis_.cells[CellIndex(n - 1, n - 1)];
        for (int i = 0; i < whole.count; ++i) {
            const Derivation& d = whole.derivations[i];
            // Only plain derivations of the sentence category become roots; variants and those
            // marked kAlternative are passed over.
            if ((d.flags & (Derivation::kAlternative | Derivation::kVariant)) != 0 || d.category != kSentenceCategory)
                continue;
            const std::vector<ParseTreeNode*>& nodes = BuildNodes(n - 1, n - 1, i);
            roots.insert(roots.end(), nodes.begin(), nodes.end());
        }
    }
    const bool fragments = roots.empty() && n > 0 && analysis_.FallbackOption();
    if (fragments) roots.push_back(FragmentCover());
    analysis_.forest.SetFragmentary(fragments);
    // Brings the best root to the front and leaves the others in order: with the third of a, b, c
    // best, the chain is c, a, b. Looking at the first alternative is enough, as this mode keeps
    // one per node.
    if (PreferMarked() && roots.size() > 1) {
        auto score = [](const ParseTreeNode* r) { return r->alternatives ? r->alternatives->score : -1e30f; };
        std::size_t best = 0;
        for (std::size_t k = 1; k < roots.size(); ++k)
            if (score(roots[k]) > score(roots[best])) best = k;
        std::rotate(roots.begin(), roots.begin() + static_cast<std::ptrdiff_t>(best),
                    roots.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    float sum = 0.0f;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        // The chain runs through the nodes themselves, so each link is set anew, and the last one
        // to null.
        roots[k]->nextResult = k + 1 < roots.size() ? roots[k + 1] : nullptr;
        sum += roots[k]->treeCount;
    }
    analysis_.forest.SetRoots(roots.empty() ? nullptr : roots.front());
    analysis_.forest.SetTreeCountSum(sum);
}

}  // namespace mv
