/*
 * Parses one sentence bottom-up over a triangular chart and hands the result to the tree builder,
 * or covers the sentence word by word when a limit or exhausted memory stops it. A cell passes
 * through lexical seeding, combination of two finished cells at every split, beam pruning, unary
 * closure and writing. Meanwhile its derivations live in items_, sorted by key, whose packed
 * entries are sorted by marks and features. WriteCell flattens them into pool arrays in which
 * links are plain indexes. Shorter spans must be written before longer ones, and pruning must
 * precede the closure, which passes over entries still marked for removal.
 */
#include "engine/analysis/chart_parser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "engine/analysis/clause_splitter.h"
#include "engine/analysis/edge_score.h"
#include "engine/analysis/parse_tree_builder.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/pos_setting.h"
#include "engine/analysis/sentence_analysis.h"

namespace mv {

namespace {

// One bit has two meanings: dead while a cell is under construction, alternative once it is
// written. WriteCell leaves out the dead derivations and clears the bit before it sets it anew.
constexpr std::uint8_t kDead = Derivation::kAlternative;
// Entry states. RankEntry marks an entry for removal as soon as it is ranked, and PruneCell takes
// the mark off the winners. kKept shows that Revive has already visited the entry.
constexpr std::uint16_t kMarkedForRemoval = 0x01;
constexpr std::uint16_t kKept = 0x02;
// Keys are category * 2 plus the variant bit, so this is category 15000, the first phrase
// category.
constexpr std::uint32_t kFirstUnprunedKey = 30000;

const char* const kBoundaryCategories[] = {"CMA",   "PRD",   "ETC",       "QMARK", "EXMRK",
                                           "CRPERIOD", "COLON", "SEMICOLON", "DASH",  "CLOSEPAREN"};

// Clauses: a cell holds few of them, and a clause the beam drops early (the second clause
// of "..., and officials warned ...") cannot come back, so the beam never drops them;
// it thins the many phrase readings only. Nor verb phrases and whole sentences: the beam
// ranks them by rule and word scores alone, where a long noun phrase with a reduced
// relative ("the council announced that ...") outranks the finite predicate the scored
// tree prefers, and once dropped the sentence has no main verb left.
const char* const kClauseCategories[] = {"S0", "S0b", "S1", "CS", "CSREQ", "S02", "NCOMP", "RC1", "Q0", "Q1", "PC", "VPAND", "VP", "S"};

// Asked for every derivation ranked: a flag per category below the unpruned
// keys (a clause category above them is unpruned by its key already).
bool IsClauseCategory(int category) {
    // Built once and indexed by category. A name without a code, or with one of 15000 and up, is
    // left out, as such categories are unpruned by their key.
    static const std::vector<bool> clauses = [] {
        std::vector<bool> flags(kFirstUnprunedKey / 2, false);
        for (const char* name : kClauseCategories)
            if (const int code = POSCodeOfName(name); code >= 0 && code < static_cast<int>(flags.size()))
                flags[code] = true;
        return flags;
    }();
    // There is no range check here: the category must be below 15000. Unpruned guarantees that by
    // testing the key first and calling this for smaller keys alone.
    return clauses[category];
}

// Intermediate categories and clauses are never pruned.
bool Unpruned(std::uint32_t key) { return key >= kFirstUnprunedKey || IsClauseCategory(static_cast<int>(key >> 1)); }

int CategoryOf(const FinePOS_EX& finePOS) { return finePOS.POSCode(); }

// When has comes back false the callers pass a null feature string on, which NewEntry records as
// offset 0, no features.
FeatureWords ReadingFeatures(const FinePOS_EX& finePOS, int category, bool& has) {
    GrammarCodeFields codes{};
    finePOS.GrammarCodes(codes);
    FeatureWords words{};
    has = FeatureString::FromTexts(category, {std::string_view(codes[0]), std::string_view(codes[1]),
                                              std::string_view(codes[2])},
                                   words);
    return words;
}

}  // namespace

ChartParser::ChartParser(SentenceAnalysis& analysis, const GrammarTables& grammar)
    : analysis_(analysis), grammar_(grammar), words_(analysis.wordCount) {}

ChartParser::~ChartParser() = default;

// Offsets are resolved in the store of the cell being built. Features of a daughter cell must be
// looked up in that cell's own store, as ApplyBinaryRules does.
const std::uint16_t* ChartParser::Features(std::uint16_t offset) const {
    return FeatureString::At(target_->featureStore, offset);
}

bool ChartParser::IsSetPOSIsland() const {
    return (target_->flags & SpanCell::kIsland) != 0 && target_->setPOSType != 0;
}

// A word counts as a boundary, or as a comma, as soon as one of its lexical readings has such a
// category. Only the one-word cells are looked at.
void ChartParser::PrepareWordFlags() {
    boundary_.assign(words_ + 1, false);
    comma_.assign(words_, false);
    // One slot more than there are words, so that the end of the sentence is itself a boundary.
    boundary_[words_] = true;
    static const std::vector<int> boundaryCodes = [] {
        std::vector<int> codes;
        for (const char* name : kBoundaryCategories) codes.push_back(POSCodeOfName(name));
        return codes;
    }();
    static const int commaCode = POSCodeOfName("CMA");
    if (analysis_.cells.empty()) return;
    for (int w = 0; w < words_; ++w) {
        const SpanCell& cell = analysis_.Cell(w, w);
        for (const Derivation& d : cell) {
            if (!d.IsLexical() || d.firstLink >= analysis_.readings.size()) continue;
            const int category = CategoryOf(analysis_.ReadingAt(d.firstLink).finePOS);
            if (std::find(boundaryCodes.begin(), boundaryCodes.end(), category) != boundaryCodes.end())
                boundary_[w] = true;
            if (category == commaCode) comma_[w] = true;
            // The comma is also one of the boundary categories, so a boundary found through
            // another reading does not end the search: a later reading may still be the comma.
            if (boundary_[w] && comma_[w]) break;
        }
    }
}

// Returns 0 for a full parse. 61 means there were no words, no cells or no tree; 62 means the
// trees are fragmentary, parsing was switched off, or the fallback supplied the result.
int ChartParser::Parse() {
    PrepareWordFlags();
    if (words_ == 0 || analysis_.cells.empty()) return 61;
    EdgeScore score(analysis_, grammar_);
    // score_ points to an object on this call's stack, so the methods that use it may run only
    // while Parse is active.
    score_ = &score;
    // NaN stands for a rule score not yet computed, as any ordinary number could be a real score.
    // In rulePrunable_ the value -1 has that role.
    ruleScores_.assign(grammar_.rules.size(), std::numeric_limits<float>::quiet_NaN());
    beamCap_ = std::min<std::size_t>(analysis_.beamWidth, kBestListSize);
    scoreWindow_ = analysis_.scoreWindow;
    rulePrunable_.assign(grammar_.rules.size(), -1);
    // A limit or an exhausted memory: the word-by-word analysis, once.
    auto fallBack = [&] {
        ReleaseWorkingMemory();
        // ParseWordByWord sets kWordByWordBuilt before it does anything else, so a failure inside
        // it is not answered by a second attempt: false is returned and the caught exception goes
        // on to the caller.
        if (!analysis_.FallbackOption() || (analysis_.analysisFlags & SentenceAnalysis::kWordByWordBuilt) != 0)
            return false;
        analysis_.ReleaseChartScores();
        ParseWordByWord();
        return true;
    };
    try {
        // The splitter runs inside the try block, so a limit or an exhausted memory met there
        // leads to the fallback too. The flag that forbids parsing is read after it has run.
        ClauseSplitter(analysis_).SplitLongSentence();
        if ((analysis_.analysisFlags & SentenceAnalysis::kDoNotParse) != 0) {
            ParseWordByWord();
        } else {
            FillChart();
            BuildTrees();
        }
    } catch (const HitLimitException&) {
        if (!fallBack()) throw;
        return 62;
    } catch (const std::bad_alloc&) {
        if (!fallBack()) throw;
        return 62;
    }
    const ParseTreeNode* root = analysis_.forest.Roots();
    // The tree count is compared as a floating value, so anything below one half means no tree.
    if (root == nullptr || root->treeCount < 0.5f) return 61;
    if (analysis_.forest.Fragmentary()) return 62;
    if ((analysis_.analysisFlags & SentenceAnalysis::kDoNotParse) != 0) return 62;
    return 0;
}

void ChartParser::BuildTrees() {
    ParseTreeBuilder builder(analysis_, grammar_, *score_, boundary_, comma_);
    builder.BuildResult();
    // The cells' readings are given up last, after the builder has finished with the chart.
    analysis_.FreeCellReadings();
}

// Islands are completed first, from short to long spans, so that an island inside another one is
// finished before the outer one needs it. The full span is left out of the loop and built last; a
// one-word sentence goes straight to that last call.
void ChartParser::FillChart() {
    analysis_.derivationCounter = 0;
    const int n = words_;
    for (int x = 0; x <= n - 2; ++x)
        for (int e = x; e <= n - 1; ++e)
            if ((analysis_.cells[CellIndex(x, e)].flags & SpanCell::kIsland) != 0) CombineCells(x, e);
    CombineCells(n - 1, n - 1);
}

// Builds the cells inside the span of c + 1 words ending at d, shorter ones first. With c = 2 and
// d = 4, words 2 to 4, the ends m run over 2..4 for one word, 3..4 for two words and 4 for the
// whole span.
void ChartParser::CombineCells(int c, int d) {
    for (int l = 0; l <= c; ++l)
        for (int m = d - (c - l); m <= d; ++m) {
            SpanCell& cell = analysis_.cells[CellIndex(l, m)];
            if ((cell.flags & SpanCell::kSealed) != 0) continue;
            // An island inside a larger span was already built by its own call. Building it again
            // would seed it from its finished derivations instead of the look-up's.
            if ((cell.flags & SpanCell::kIsland) != 0 && !(l == c && m == d)) continue;
            BuildCell(l, m);
        }
    // The parts of the finished span are sealed, the span itself is not. BuildCell skips pairs
    // with a sealed member, so larger spans combine with the island as a whole and not with pieces
    // of it.
    if (c > 0)
        for (int l = 0; l < c; ++l)
            for (int m = d - (c - l); m <= d; ++m) analysis_.cells[CellIndex(l, m)].flags |= SpanCell::kSealed;
}

// Sets x_, e_ and target_, which the other methods read as the current cell, and runs the stages
// in their fixed order. Any exception releases the working memory before it travels on to Parse.
void ChartParser::BuildCell(int x, int e) {
    x_ = x;
    e_ = e;
    target_ = &analysis_.cells[CellIndex(x, e)];
    try {
        serial_ = 0;
        best_.clear();
        beamActive_ = false;
        closureActive_ = false;
        closureDepth_ = -1;
        // Seeds are added with the beam off, so they are not ranked and start without a removal
        // mark.
        SeedCell();
        // A cell with a set part of speech is built without a beam, as its readings are chosen by
        // the setting and not by rank.
        beamActive_ = analysis_.beamWidth != 0 && target_->setPOSType == 0;
        // The right part has s + 1 words. For x = 2 and e = 4, words 2 to 4, s = 0 pairs words
        // 2..3 with word 4, and s = 1 pairs word 2 with words 3..4.
        for (int s = 0; s < x; ++s) {
            const int leftX = x - s - 1, leftE = e - s - 1;
            const SpanCell& left = analysis_.cells[CellIndex(leftX, leftE)];
            const SpanCell& right = analysis_.cells[CellIndex(s, e)];
            if ((left.flags & SpanCell::kSealed) != 0 || (right.flags & SpanCell::kSealed) != 0) continue;
            CombinePair(leftX, leftE, s, e, s);
        }
        // Off before the closure: unary results are not ranked, because the list of winners has
        // been evaluated by then and a new mark would not be removed.
        beamActive_ = false;
        if (target_->setPOSType == 0) PruneCell();
        CloseUnary();
        // True means the cell was emptied and filled again from the fallback readings, which have
        // not been through the unary rules yet.
        if (IsSetPOSIsland() && AcceptSetPOSIsland()) CloseUnary();
        WriteCell();
        // Needs the written cell, since it works on entry heads, more-follow flags and unary links
        // that are indexes.
        if ((analysis_.analysisFlags & SentenceAnalysis::kPreferMarkedReadings) != 0) SuppressUnpreferred();
        ReleaseWorkingMemory();
    } catch (...) {
        ReleaseWorkingMemory();
        throw;
    }
}

void ChartParser::ReleaseWorkingMemory() {
    // The emptied vectors are kept for the next cells of the sentence.
    for (CategoryItem& item : items_) {
        for (PackedEntry& entry : item.entries) {
            entry.derivations.clear();
            spareDerivations_.push_back(std::move(entry.derivations));
        }
        item.entries.clear();
        spareEntries_.push_back(std::move(item.entries));
    }
    items_.clear();
    best_.clear();
    closureDepth_ = -1;
    closureActive_ = false;
    lastCreated_ = {};
}

void ChartParser::SeedCell() {
    // The look-up's array stays until the cell is written, so that a limit
    // met inside the cell still finds the readings for the word-by-word
    // analysis.
    const int count = target_->count;
    for (int i = 0; i < count; ++i) {
        Derivation d = target_->derivations[i];
        // Only readings are seeds. A derivation whose index lies outside the reading table is
        // passed over before the table is read.
        if (!d.IsLexical() || d.firstLink >= analysis_.readings.size()) continue;
        const FinePOS_EX& finePOS = analysis_.ReadingAt(d.firstLink).finePOS;
        d.category = static_cast<std::uint16_t>(CategoryOf(finePOS));
        target_->derivations[i].category = d.category;
        // A beam width of 0 switches scoring off, and scores stay 0 here and for the derivations
        // made by rules.
        d.score = analysis_.beamWidth != 0 ? score_->LexicalScore(finePOS, x_, e_) : 0.0f;
        target_->derivations[i].score = d.score;
        // The offset is filled in by NewEntry, or copied from the entry that MergeIntoEntry adds
        // to.
        d.features = 0;
        bool has = false;
        const FeatureWords features = ReadingFeatures(finePOS, d.category, has);
        AddDerivation(d.Key(), d, has ? features.data() : nullptr, false);
    }
}

// Joins the key groups of two finished cells. For each live left key the grammar holds an
// ascending run of right keys that have rules with it; the run and the right cell's groups are
// walked together, and the rules of each match are applied.
void ChartParser::CombinePair(int leftX, int leftE, int rightX, int rightE, int split) {
    const SpanCell& left = analysis_.cells[CellIndex(leftX, leftE)];
    const SpanCell& right = analysis_.cells[CellIndex(rightX, rightE)];
    if (left.count == 0 || right.count == 0 || left.groups == nullptr || right.groups == nullptr) return;
    // The grammar does not change while a sentence is parsed: its neighbour
    // list is read through locals the rule calls below cannot touch.
    const std::uint16_t* const neighbours = grammar_.neighbours.data();
    const std::size_t neighbourCount = grammar_.neighbours.size();
    const std::uint32_t* const ruleOffsets = grammar_.neighbourRuleOffsets.data();
    const std::uint32_t* const runEnds = grammar_.neighbourRunEnds.data();
    // Groups hold no start index of their own. The running sum of the counts gives it, which is
    // why it advances in the loop header, for skipped groups as well.
    int leftStart = 0;
    for (const CategoryGroup* group = left.groups; group->key != CategoryGroup::kEnd;
         leftStart += group->count, ++group) {
        if ((group->flags & CategoryGroup::kLive) == 0) continue;
        const int variant = group->key & 1;
        const CategoryIndexRecord& index = grammar_.Index(group->key >> 1);
        const std::uint16_t list = index.neighbours[variant];
        if (list == 0xFFFF || index.binary[variant] == 0) continue;
        if (list >= neighbourCount) continue;
        const std::uint32_t firstRule = index.BinaryStart(variant);
        // Both lists ascend; the neighbour run is often long and the right
        // cell's groups few, so each right key gallops to its place in the run.
        std::size_t pair = list;
        const std::size_t end = runEnds[list];
        int rightStart = 0;
        for (const CategoryGroup* rightGroup = right.groups; rightGroup->key != CategoryGroup::kEnd && pair < end;
             rightStart += rightGroup->count, ++rightGroup) {
            const std::uint16_t wanted = rightGroup->key;
            if (neighbours[pair] < wanted) {
                // The run holds pairs of key and rule count, so steps are even. With keys 10 to 70
                // by tens at indexes 0 to 12 and 60 wanted, low moves from 2 to 4 to 8; the next
                // probe, 14, is the end. Bisecting 8..14 tests index 10, then 8, and stops at 10,
                // the place of 60.
                std::size_t step = 2;
                std::size_t low = pair + 2;  // neighbours[low - 2] < wanted
                while (low + step - 2 < end && neighbours[low + step - 2] < wanted) {
                    low += step;
                    step *= 2;
                }
                std::size_t high = std::min(low + step - 2, end);  // neighbours[high] >= wanted, or the end
                while (low < high) {
                    // Dividing by 4 and doubling keeps the middle on a key and not on a count: for
                    // a distance of 6 it advances by 2.
                    const std::size_t middle = low + ((high - low) / 4) * 2;
                    if (neighbours[middle] < wanted)
                        low = middle + 2;
                    else
                        high = middle;
                }
                pair = low;
                if (pair >= end) break;
            }
            if (neighbours[pair] != wanted) continue;
            if ((rightGroup->flags & CategoryGroup::kLive) != 0) {
                const std::uint16_t count = pair + 1 < neighbourCount ? neighbours[pair + 1] : 0;
                // The offset stored beside the neighbour is counted from the left key's first
                // binary rule, so the rules of one key pair form one contiguous block.
                ApplyBinaryRules(firstRule + ruleOffsets[pair], count, left, leftStart, *group, right, rightStart,
                                 *rightGroup, split);
            }
            // Right keys ascend and occur once, so a matched neighbour cannot match again.
            pair += 2;
        }
    }
}

// Tries a block of rules on two key groups. The checks go from cheap to costly: span conditions,
// the best possible score, the groups' joined features, then the single daughters, and last the
// feature program, which can still refuse a pair.
void ChartParser::ApplyBinaryRules(std::uint32_t firstRule, std::uint32_t count, const SpanCell& left, int leftStart,
                                   const CategoryGroup& leftGroup, const SpanCell& right, int rightStart,
                                   const CategoryGroup& rightGroup, int split) {
    const int firstWord = e_ - x_;
    const std::uint16_t* leftUnion = FeatureString::At(left.featureStore, leftGroup.features);
    const std::uint16_t* rightUnion = FeatureString::At(right.featureStore, rightGroup.features);
    // Both ranges are in use at once, so each side needs a scratch vector of its own.
    const HeadRange leftHeads = Heads(left, leftStart, leftGroup, binaryLefts_);
    const HeadRange rightHeads = Heads(right, rightStart, rightGroup, binaryRightHeads_);
    const std::size_t ruleEnd = std::min<std::size_t>(std::size_t{firstRule} + count, grammar_.rules.size());
    const GrammarRule* const rules = grammar_.rules.data();
    // The best daughter scores on either side bound every pair's score, so a
    // rule whose best pair cannot pass the beam is not tried at all.
    float leftBest = -std::numeric_limits<float>::infinity();
    float rightBest = -std::numeric_limits<float>::infinity();
    if (beamActive_) {
        for (const std::uint16_t* head = leftHeads.begin; head != leftHeads.end; ++head)
            if ((left.derivations[*head].flags & Derivation::kAlternative) == 0)
                leftBest = std::max(leftBest, left.derivations[*head].score);
        for (const std::uint16_t* head = rightHeads.begin; head != rightHeads.end; ++head)
            if ((right.derivations[*head].flags & Derivation::kAlternative) == 0)
                rightBest = std::max(rightBest, right.derivations[*head].score);
    }
    // Cleared by the feature program and by the string builder themselves, so not once more per pair.
    FeatureVectors vectors;
    FeatureWords features;
    // The rules of one pair of keys often test the right daughter alike: the
    // right daughters found for the last constraints serve the next rule too.
    std::vector<int>& rights = binaryRights_;
    float acceptedBest = -std::numeric_limits<float>::infinity();
    const std::uint16_t* rightsFor = nullptr;
    for (std::uint32_t r = firstRule; r < ruleEnd; ++r) {
        const GrammarRule& rule = rules[r];
        if (firstWord < rule.minFirstWord) continue;
        if ((rule.flags & GrammarRule::kMarkedSpanOnly) != 0 && (target_->flags & SpanCell::kMarkedSpan) == 0)
            continue;
        // A rule whose result is a clause or an intermediate category is exempt from the beam, and
        // none of the score bounds below may stop it.
        const bool prunable = beamActive_ && RulePrunable(r);
        const float ruleScore = analysis_.beamWidth != 0 ? RuleScore(r) : 0.0f;
        if (prunable && BelowBeam(ruleScore + leftBest + rightBest)) continue;
        if (!FeatureConstraint::TestUnion(grammar_, rule.firstConstraints, leftUnion) ||
            !FeatureConstraint::TestUnion(grammar_, rule.secondConstraints, rightUnion))
            continue;
        // The right daughters the rule accepts, tested once for all left daughters.
        if (rightsFor == nullptr || !std::equal(rule.secondConstraints, rule.secondConstraints + 3, rightsFor)) {
            rightsFor = rule.secondConstraints;
            rights.clear();
            acceptedBest = -std::numeric_limits<float>::infinity();
            for (const std::uint16_t* head = rightHeads.begin; head != rightHeads.end; ++head) {
                const int j = *head;
                const Derivation& rd = right.derivations[j];
                if ((rd.flags & Derivation::kAlternative) != 0) continue;
                if (FeatureConstraint::Test(grammar_, rule.secondConstraints,
                                            FeatureString::At(right.featureStore, rd.features))) {
                    rights.push_back(j);
                    acceptedBest = std::max(acceptedBest, rd.score);
                }
            }
        }
        if (rights.empty()) continue;
        for (const std::uint16_t* head = leftHeads.begin; head != leftHeads.end; ++head) {
            const int i = *head;
            const Derivation& l = left.derivations[i];
            if ((l.flags & Derivation::kAlternative) != 0) continue;
            // Uses the best right daughter this rule accepts, a closer bound than rightBest,
            // before the left daughter's features are tested.
            if (prunable && BelowBeam(ruleScore + l.score + acceptedBest)) continue;
            const std::uint16_t* lf = FeatureString::At(left.featureStore, l.features);
            if (!FeatureConstraint::Test(grammar_, rule.firstConstraints, lf)) continue;
            for (const int j : rights) {
                const Derivation& rd = right.derivations[j];
                if (prunable && BelowBeam(ruleScore + l.score + rd.score)) continue;
                const std::uint16_t* rf = FeatureString::At(right.featureStore, rd.features);
                if (!FeatureProgram::Run(vectors, rule, grammar_, lf, rf)) continue;
                Derivation d;
                d.category = static_cast<std::uint16_t>(rule.result);
                // The restricted mark passes up from either daughter; the preferred mark does not.
                // A preferred left and a restricted right daughter thus give a restricted result.
                d.flags = static_cast<std::uint8_t>(((rule.flags & GrammarRule::kVariant) ? Derivation::kVariant : 0) |
                                                    ((l.flags | rd.flags) & Derivation::kMarkRestricted));
                // The split shares its byte with the lexical and unary codes 254 and 255, so it
                // has to stay below 254 to be read back as a split.
                d.link = static_cast<std::uint8_t>(split);
                // Indexes into the left and the right cell. They remain valid because finished
                // cells are not rearranged.
                d.firstLink = static_cast<std::uint16_t>(i);
                d.secondLink = static_cast<std::uint16_t>(j);
                d.rule = static_cast<std::uint16_t>(r);
                d.score = analysis_.beamWidth != 0 ? ruleScore + l.score + rd.score : 0.0f;
                const bool has = FeatureString::FromVectors(vectors, rule, grammar_, features);
                AddDerivation(d.Key(), d, has ? features.data() : nullptr, false);
            }
        }
    }
}

// Gives the indexes of a group's entry heads. Without a heads array the range lies in scratch and
// lasts until that vector is used again.
ChartParser::HeadRange ChartParser::Heads(const SpanCell& cell, int start, const CategoryGroup& group,
                                          std::vector<std::uint16_t>& scratch) {
    if (cell.heads != nullptr) {
        const std::uint16_t* first = cell.heads + group.firstHead;
        return {first, first + group.headCount};
    }
    // A cell written elsewhere: every derivation of the group, the
    // alternatives left to the callers' flag test.
    scratch.clear();
    for (int i = start; i < start + group.count; ++i) scratch.push_back(static_cast<std::uint16_t>(i));
    return {scratch.data(), scratch.data() + scratch.size()};
}

// Decides once per rule and stores 0 or 1. The key must be formed as in Derivation::Key: result
// category 42 gives 84, or 85 with the variant flag.
bool ChartParser::FindRulePrunable(std::uint32_t rule) {
    const GrammarRule& r = grammar_.rules[rule];
    const std::uint32_t key =
        std::uint32_t{static_cast<std::uint16_t>(r.result)} * 2u + ((r.flags & GrammarRule::kVariant) ? 1u : 0u);
    rulePrunable_[rule] = Unpruned(key) ? 0 : 1;
    return rulePrunable_[rule] != 0;
}

float ChartParser::RuleScore(std::uint32_t rule) {
    // The same for every use of the rule in a sentence.
    float& known = ruleScores_[rule];
    if (std::isnan(known))
        known = score_->RuleScore(static_cast<std::uint16_t>(rule),
                                  static_cast<std::uint16_t>(grammar_.rules[rule].result));
    return known;
}

// Returns the item's index or, if the key is absent, the place where it belongs, which may be the
// end. Callers must compare the key before using the item.
int ChartParser::FindItem(std::uint32_t key) const {
    const auto found = std::lower_bound(items_.begin(), items_.end(), key,
                                        [](const CategoryItem& item, std::uint32_t k) { return item.key < k; });
    return static_cast<int>(found - items_.begin());
}

// Entries are ordered by mark bits, then by feature string. The features of an entry's first
// derivation stand for all of them. If nothing matches, the result is the place for inserting a
// new entry.
int ChartParser::FindEntry(const CategoryItem& item, std::uint8_t marks, const std::uint16_t* features,
                           bool& found) const {
    auto compare = [&](const PackedEntry& entry) {
        if (entry.Marks() != marks) return entry.Marks() < marks ? -1 : 1;
        return FeatureString::Compare(Features(entry.derivations.front().features), features);
    };
    int low = 0, high = static_cast<int>(item.entries.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        const int c = compare(item.entries[middle]);
        if (c == 0) {
            found = true;
            return middle;
        }
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    found = false;
    return low;
}

// The one way into the cell under construction. It finds or creates the item of the key, then
// either merges the derivation into the entry with equal marks and features or opens a new entry.
// Passing null features means the derivation has none.
void ChartParser::AddDerivation(std::uint32_t key, Derivation derivation, const std::uint16_t* features, bool forced) {
    // Counts each call, merged derivations included, over the whole sentence: FillChart sets the
    // counter to zero and BuildCell does not.
    if (++analysis_.derivationCounter > kMaxDerivationsPerSentence) throw HitLimitException();
    // A rule's derivations come one after another with one key: the item of
    // the last call is tried first (keys are unique, so a match is the item).
    int item = lastItem_ < items_.size() && items_[lastItem_].key == key ? static_cast<int>(lastItem_) : FindItem(key);
    lastItem_ = static_cast<std::size_t>(item);
    if (item == static_cast<int>(items_.size()) || items_[item].key != key) {
        CategoryItem fresh;
        if (!spareEntries_.empty()) {
            fresh.entries = std::move(spareEntries_.back());
            spareEntries_.pop_back();
        }
        fresh.key = key;
        fresh.unionLength = FeatureString::Length(features);
        if (features != nullptr) std::copy(features, features + fresh.unionLength, fresh.unionString.begin());
        items_.insert(items_.begin() + item, std::move(fresh));
        // Inserting an item moves those behind it up by one, and the positions of the running
        // closure must move along. A walk at item 3 has to go on at 4 after an insertion at 2, or
        // it would handle the wrong item.
        for (int level = 0; level <= closureDepth_; ++level)
            if (closure_[level].item >= item) ++closure_[level].item;
        if (lastCreated_.item >= item) ++lastCreated_.item;
    }
    bool found = false;
    const std::uint8_t marks = derivation.flags & Derivation::kMarks;
    const int entry = FindEntry(items_[item], marks, features, found);
    if (found) {
        // Equal features are stored once: the new derivation takes over the offset of the entry's
        // first one. RankEntry relies on this when it recognises an entry by its offset.
        derivation.features = items_[item].entries[entry].derivations.front().features;
        MergeIntoEntry(item, entry, derivation, forced);
        return;
    }
    CategoryItem& it = items_[item];
    it.entries.insert(it.entries.begin() + entry, PackedEntry{});
    // The same correction for positions inside this item, whose entries from the insertion point
    // on have moved by one.
    for (int level = 0; level <= closureDepth_; ++level)
        if (closure_[level].item == item && closure_[level].entry >= entry) ++closure_[level].entry;
    if (lastCreated_.item == item && lastCreated_.entry >= entry) ++lastCreated_.entry;
    // Keeps the joined features of the group, which CombinePair's rules are tested against first.
    // Word 0 is left alone, and the length stays that of the string the item was created with.
    if (it.unionLength > 1 && features != nullptr) {
        const int length = std::min(it.unionLength, FeatureString::Length(features));
        for (int w = 1; w < length; ++w) it.unionString[w] |= features[w];
    }
    NewEntry(item, entry, derivation, features, forced);
}

void ChartParser::NewEntry(int item, int index, Derivation derivation, const std::uint16_t* features, bool forced) {
    derivation.features = features != nullptr
                              ? FeatureString::Store(features, target_->featureStore, target_->featureCapacity,
                                                     target_->featureUsed)
                              : 0;
    PackedEntry& entry = items_[item].entries[index];
    // The serial names the entry for as long as the cell is being built. Indexes shift with every
    // insertion, so unary derivations refer to their daughter by key and serial.
    entry.serial = ++serial_;
    entry.best = derivation.score;
    // In a cell with a set part of speech, entries of other categories are marked but not
    // discarded: a unary rule may lead from them to an allowed category, and Revive then brings
    // them back as its daughters.
    if (IsSetPOSIsland()) {
        if (forced || POSSettingKindAllowsPOS(target_->setPOSType & 0xFF, derivation.category)) {
            derivation.flags |= Derivation::kAccepted;
        } else {
            derivation.flags |= kDead;
            entry.state |= kMarkedForRemoval;
        }
    }
    // Room for the few derivations most entries get merged in.
    if (entry.derivations.capacity() == 0 && !spareDerivations_.empty()) {
        entry.derivations = std::move(spareDerivations_.back());
        spareDerivations_.pop_back();
    }
    entry.derivations.reserve(4);
    entry.derivations.assign(1, derivation);
    // Tells ApplyUnaryRules which entry its call created, so that the closure can continue from
    // there.
    lastCreated_ = {item, index};
    RankEntry(item, index, false);
}

// Adds a derivation to an entry with the same key, marks and features. Where that changes what may
// be built on the entry, lastCreated_ is set so that the closure handles it again.
void ChartParser::MergeIntoEntry(int item, int index, Derivation derivation, bool forced) {
    PackedEntry& entry = items_[item].entries[index];
    const bool island = IsSetPOSIsland();
    // A unary rule that reaches an entry dropped by the beam brings it back. By then the entry is
    // supported by one that survived.
    if (closureActive_ && !island && (entry.state & kMarkedForRemoval) != 0) {
        entry.state &= static_cast<std::uint16_t>(~kMarkedForRemoval);
        lastCreated_ = {item, index};
    }
    if (island) {
        if (forced) {
            entry.state &= static_cast<std::uint16_t>(~kMarkedForRemoval);
            derivation.flags |= Derivation::kAccepted;
        } else {
            // Dead for the time being: if the category is allowed, AcceptSetPOSIsland later
            // revives the entry with all its derivations.
            derivation.flags |= kDead;
        }
    }
    bool stored = false;
    // The closure can take the same step twice, for instance after a daughter's score has risen.
    // The earlier derivation is then replaced, so the reading is not counted double.
    if (closureActive_)
        for (Derivation& existing : entry.derivations)
            if (existing.link == derivation.link && existing.firstLink == derivation.firstLink &&
                existing.secondLink == derivation.secondLink && existing.rule == derivation.rule) {
                existing = derivation;
                stored = true;
                break;
            }
    if (!stored) entry.derivations.push_back(derivation);
    // A better score must also reach entries already built on this one, so the entry is ranked
    // again and reported to the closure.
    if (derivation.score > entry.best) {
        entry.best = derivation.score;
        RankEntry(item, index, true);
        lastCreated_ = {item, index};
    }
}

// Keeps best_ sorted by falling score and no longer than the beam. With raise the entry may
// already be listed under its old score, and that record is removed first.
void ChartParser::RankEntry(int item, int index, bool raise) {
    const std::uint32_t key = items_[item].key;
    if (!beamActive_ || Unpruned(key)) return;
    PackedEntry& entry = items_[item].entries[index];
    // Marked until proven good: an entry that does not enter the list, or is pushed out of it
    // later, simply keeps the mark.
    entry.state |= kMarkedForRemoval;
    const std::size_t width = std::min<std::size_t>(analysis_.beamWidth, kBestListSize);
    // A tie goes behind the records already there. In a list of 9, 7, 7, 4 a new 7 takes index 3,
    // so among equals the earlier entry has the better chance to stay.
    const auto place = static_cast<std::size_t>(
        std::upper_bound(best_.begin(), best_.end(), entry.best,
                         [](float score, const BestRecord& record) { return score > record.score; }) -
        best_.begin());
    if (place >= width) return;
    BestRecord record{entry.best, key, entry.derivations.front()};
    if (raise) {
        // The old record had a lower score and so stands at place or behind it; searching from the
        // back down to place is enough. Key, marks and feature offset identify it, since item
        // indexes may have shifted.
        for (std::size_t at = best_.size(); at-- > place;) {
            const BestRecord& own = best_[at];
            if (own.key == key && (own.first.flags & Derivation::kMarks) == entry.Marks() &&
                own.first.features == entry.derivations.front().features) {
                best_.erase(best_.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
        }
    }
    best_.insert(best_.begin() + static_cast<std::ptrdiff_t>(place), record);
    if (best_.size() > width) best_.pop_back();
}

// Takes the removal mark off the entries that pass a threshold rising from record to record. With
// a window of 10, a width of 5 and a best score of 20 the limits are 10, 12, 14 and so on: scores
// 20 and 15 stay, a third of 13 falls below 14.
void ChartParser::PruneCell() {
    const std::size_t n = std::min<std::size_t>(analysis_.beamWidth, kBestListSize);
    const float window = analysis_.scoreWindow;
    const bool growing = n > 0 && window > 0 && !best_.empty();
    // Without a score window the threshold is low enough to let the whole list through, so the
    // width alone limits the cell.
    float threshold = growing ? best_.front().score - window : -1e30f;
    for (const BestRecord& record : best_) {
        // Stopping is right, as the scores fall from here on while the threshold does not.
        if (record.score < threshold) break;
        // Entries are looked up afresh, because insertions made after a record was taken have
        // moved them.
        const int item = FindItem(record.key);
        if (item < static_cast<int>(items_.size()) && items_[item].key == record.key) {
            bool found = false;
            const int entry = FindEntry(items_[item], record.first.flags & Derivation::kMarks,
                                        Features(record.first.features), found);
            if (found) items_[item].entries[entry].state &= static_cast<std::uint16_t>(~kMarkedForRemoval);
        }
        if (growing) threshold += window / static_cast<float>(n);
    }
}

// Walks the items by key, including those the walk itself adds, which is why the sizes are read
// anew at each step. closure_[0] is both loop counter and a position that AddDerivation corrects
// when it inserts something before it.
void ChartParser::CloseUnary() {
    closureActive_ = true;
    closureDepth_ = 0;
    for (closure_[0].item = 0; closure_[0].item < static_cast<int>(items_.size()); ++closure_[0].item) {
        if (items_[closure_[0].item].key >= kFirstUnprunedKey) continue;
        for (closure_[0].entry = 0; closure_[0].entry < static_cast<int>(items_[closure_[0].item].entries.size());
             ++closure_[0].entry)
            ApplyUnaryRules(0);
    }
    closureDepth_ = -1;
    closureActive_ = false;
}

// Applies the unary rules to the entry at the given closure level. A result placed ahead of the
// outer walk is left for the walk to reach; one placed behind it is handled at once by recursion.
void ChartParser::ApplyUnaryRules(int depth) {
    const std::uint32_t key = items_[closure_[depth].item].key;
    if (key >= kFirstUnprunedKey) return;
    const CategoryIndexRecord& index = grammar_.Index(key >> 1);
    const int variant = key & 1;
    const std::uint32_t first = index.UnaryStart(variant);
    const std::uint32_t count = index.unary[variant];
    const bool island = IsSetPOSIsland();
    for (std::uint32_t r = first; r < first + count && r < grammar_.rules.size(); ++r) {
        // Fetched again for each rule, because AddDerivation can insert into the vectors and
        // invalidate references. Neither entry nor daughter may be used after that call.
        const PackedEntry& entry = items_[closure_[depth].item].entries[closure_[depth].entry];
        const bool marked = (entry.state & kMarkedForRemoval) != 0;
        // A pruned entry builds nothing. In a set-POS island a marked entry is used all the same,
        // but its results are not forced, so they must be of an allowed category themselves.
        if (!island && marked) return;
        const bool forced = island && !marked;
        const GrammarRule& rule = grammar_.rules[r];
        if ((rule.flags & GrammarRule::kMarkedSpanOnly) != 0 && (target_->flags & SpanCell::kMarkedSpan) == 0)
            continue;
        const Derivation& daughter = entry.derivations.front();
        const std::uint16_t* daughterFeatures = Features(daughter.features);
        if (!FeatureConstraint::Test(grammar_, rule.firstConstraints, daughterFeatures)) continue;
        FeatureVectors vectors;
        if (!FeatureProgram::Run(vectors, rule, grammar_, daughterFeatures, nullptr)) continue;
        FeatureWords features{};
        const bool has = FeatureString::FromVectors(vectors, rule, grammar_, features);
        Derivation d;
        d.category = static_cast<std::uint16_t>(rule.result);
        // A unary step keeps both marks of its daughter, unlike a binary rule, which passes on the
        // restricted mark alone.
        d.flags = static_cast<std::uint8_t>(((rule.flags & GrammarRule::kVariant) ? Derivation::kVariant : 0) |
                                            (daughter.flags & Derivation::kMarks));
        d.link = Derivation::kUnary;
        // While the cell is being built the link is the daughter's key and serial. WriteCell turns
        // the pair into an index.
        d.firstLink = static_cast<std::uint16_t>(key);
        d.secondLink = entry.serial;
        d.rule = static_cast<std::uint16_t>(r);
        d.score = analysis_.beamWidth != 0 ? RuleScore(r) + entry.best : 0.0f;
        // Cleared so that afterwards it shows what this one call did. It stays empty if the
        // derivation merged without changing what the closure must see.
        lastCreated_ = {};
        AddDerivation(d.Key(), d, has ? features.data() : nullptr, forced);
        const Position made = lastCreated_;
        const Position walk = closure_[0];
        // With the walk at item 5, a result at item 2 has been passed and needs the recursion,
        // while one at item 7 is still to come. The depth limit ends chains of rules that keep
        // feeding each other.
        if (made.item >= 0 && (made.item < walk.item || (made.item == walk.item && made.entry < walk.entry)) &&
            depth + 1 < kClosureDepth) {
            closure_[depth + 1] = made;
            closureDepth_ = depth + 1;
            ApplyUnaryRules(depth + 1);
            closureDepth_ = depth;
        }
    }
}

// Keeps an entry and, through its unary derivations, the entries it was made from, as WriteCell
// drops a unary derivation whose daughter is not written.
void ChartParser::Revive(int item, int entry) {
    PackedEntry& packed = items_[item].entries[entry];
    // Set before the daughters are visited, kKept ends the recursion when unary rules form a
    // circle.
    if ((packed.state & kKept) != 0) return;
    packed.state = static_cast<std::uint16_t>((packed.state | kKept) & ~kMarkedForRemoval);
    for (Derivation& d : packed.derivations) {
        d.flags &= static_cast<std::uint8_t>(~kDead);
        if (d.link != Derivation::kUnary) continue;
        const int daughterItem = FindItem(d.firstLink);
        if (daughterItem >= static_cast<int>(items_.size()) || items_[daughterItem].key != d.firstLink) continue;
        auto& entries = items_[daughterItem].entries;
        for (int k = 0; k < static_cast<int>(entries.size()); ++k)
            if (entries[k].serial == d.secondLink) {
                Revive(daughterItem, k);
                break;
            }
    }
}

// Settles a cell whose part of speech was set. If an item of an allowed category exists, its
// entries are revived and false is returned. Otherwise the contents are replaced by the fallback
// readings, and true asks the caller to run the closure again.
bool ChartParser::AcceptSetPOSIsland() {
    const std::uint16_t type = target_->setPOSType;
    if ((type & 0x8000) != 0) target_->flags2 |= SpanCell::kUsedFallback;
    bool any = false;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        if (!POSSettingKindAllowsPOS(type & 0xFF, static_cast<int>(items_[i].key >> 1))) continue;
        any = true;
        for (int k = 0; k < static_cast<int>(items_[i].entries.size()); ++k) Revive(i, k);
    }
    if (any) return false;
    target_->flags2 |= SpanCell::kUsedFallback;
    // Serials start again from zero, so all entries using the old ones have to be gone first.
    items_.clear();
    best_.clear();
    serial_ = 0;
    closureDepth_ = -1;
    const std::vector<FinePOS_EX> fallback = target_->setPOSFallbackReadings;
    for (const FinePOS_EX& finePOS : fallback) {
        Derivation d;
        d.category = static_cast<std::uint16_t>(CategoryOf(finePOS));
        d.link = Derivation::kLexical;
        // The reading has to enter the analysis's table, since a lexical derivation refers to its
        // reading by index.
        d.firstLink = analysis_.AddReading(finePOS);
        d.score = analysis_.beamWidth != 0 ? score_->LexicalScore(finePOS, x_, e_) : 0.0f;
        bool has = false;
        const FeatureWords features = ReadingFeatures(finePOS, d.category, has);
        // Forced, so that the reading is accepted even though its category may not be one the
        // setting allows.
        AddDerivation(d.Key(), d, has ? features.data() : nullptr, true);
    }
    return true;
}

// Turns the working entries into the cell's final arrays: it numbers the entries that survive,
// drops unary derivations left without a daughter, copies the rest into the pool and finally
// replaces the look-up's array.
void ChartParser::WriteCell() {
    // An entry is written when it is not marked and has a live derivation;
    // a unary derivation whose daughter entry is not written is dropped.
    // Where each written entry starts in the cell, -1 for an entry not
    // written: entry k of item i at writeStarts_[writeOffsets_[i] + k].
    writeOffsets_.assign(items_.size() + 1, 0);
    // Running totals of the entry counts. Items with 2, 1 and 3 entries give 0, 2, 3, 6, so entry
    // 1 of item 2 has slot 4.
    for (std::size_t i = 0; i < items_.size(); ++i) writeOffsets_[i + 1] = writeOffsets_[i] + items_[i].entries.size();
    auto start = [this](std::size_t i) { return writeStarts_.data() + writeOffsets_[i]; };
    // Each serial's first entry and its place in writeStarts_ (serials repeat
    // only in a cell of more than 65,535 entries).
    writeSlots_.assign(writeOffsets_.back() > 0xFFFF ? std::size_t{0xFFFF} + 1 : std::size_t{serial_} + 1, WriteSlot{});
    for (std::size_t i = 0; i < items_.size(); ++i)
        for (std::size_t k = 0; k < items_[i].entries.size(); ++k) {
            WriteSlot& slot = writeSlots_[items_[i].entries[k].serial];
            if (slot.item < 0) slot = {static_cast<int>(i), writeOffsets_[i] + k};
        }
    // The place of the daughter entry a unary derivation names (its key and
    // serial), or none.
    WriteSlot found;
    // The result may point to found, so it holds only until the next call. The search by key is
    // needed when the serial's first owner belongs to another item.
    auto daughterSlot = [this, &found](const Derivation& d) -> const WriteSlot* {
        if (d.secondLink >= writeSlots_.size()) return nullptr;
        const WriteSlot& slot = writeSlots_[d.secondLink];
        if (slot.item >= 0 && items_[slot.item].key == d.firstLink) return &slot;
        if (slot.item < 0) return nullptr;
        const int item = FindItem(d.firstLink);
        if (item >= static_cast<int>(items_.size()) || items_[item].key != d.firstLink) return nullptr;
        const auto& entries = items_[item].entries;
        for (std::size_t k = 0; k < entries.size(); ++k)
            if (entries[k].serial == d.secondLink) {
                found = {item, writeOffsets_[item] + k};
                return &found;
            }
        return nullptr;
    };
    std::size_t total = 0;
    // Repeats until nothing more falls away. If A is a unary of B and B of a removed C, the first
    // round kills B's derivation, the second finds B empty and kills A's, and the third confirms.
    // The last round changes nothing, so total and the starts fit the derivations that are left.
    for (bool changed = true; changed;) {
        changed = false;
        total = 0;
        writeStarts_.assign(writeOffsets_.back(), -1);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            for (std::size_t k = 0; k < items_[i].entries.size(); ++k) {
                const PackedEntry& entry = items_[i].entries[k];
                if ((entry.state & kMarkedForRemoval) != 0) continue;
                std::size_t live = 0;
                for (const Derivation& d : entry.derivations)
                    if ((d.flags & kDead) == 0) ++live;
                if (live == 0) continue;
                start(i)[k] = static_cast<int>(total);
                total += live;
            }
        }
        for (std::size_t i = 0; i < items_.size(); ++i)
            for (std::size_t k = 0; k < items_[i].entries.size(); ++k) {
                if (start(i)[k] < 0) continue;
                for (Derivation& d : items_[i].entries[k].derivations) {
                    if ((d.flags & kDead) != 0 || d.link != Derivation::kUnary) continue;
                    const WriteSlot* slot = daughterSlot(d);
                    if (slot == nullptr || writeStarts_[slot->start] < 0) {
                        d.flags |= kDead;
                        changed = true;
                    }
                }
            }
    }
    // Checked before the pool is used and while the target still has its look-up array, which the
    // word-by-word analysis needs.
    if (total > kMaxDerivationsPerCell) throw HitLimitException();

    Derivation* array = total > 0 ? analysis_.cellPool.AllocateArray<Derivation>(total) : nullptr;
    std::vector<CategoryGroup>& groups = writeGroups_;
    groups.clear();
    std::vector<std::uint16_t>& heads = writeHeads_;
    heads.clear();
    const bool island = IsSetPOSIsland();
    std::size_t at = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::size_t groupStart = at;
        const std::size_t groupHeads = heads.size();
        bool accepted = false;
        for (std::size_t k = 0; k < items_[i].entries.size(); ++k) {
            if (start(i)[k] < 0) continue;
            const auto& derivations = items_[i].entries[k].derivations;
            std::size_t last = 0;
            for (std::size_t j = 0; j < derivations.size(); ++j)
                if ((derivations[j].flags & kDead) == 0) last = j;
            bool first = true;
            for (std::size_t j = 0; j < derivations.size(); ++j) {
                Derivation d = derivations[j];
                if ((d.flags & kDead) != 0) continue;
                d.category = static_cast<std::uint16_t>(items_[i].key >> 1);
                // The flags are rebuilt from the survivors. Of three derivations with the middle
                // one dead, the first gets more-follow and the third gets alternative, so an entry
                // is a run that begins with a head and ends without more-follow.
                d.flags &= static_cast<std::uint8_t>(~(Derivation::kAlternative | Derivation::kMoreFollow));
                if (!first) d.flags |= Derivation::kAlternative;
                if (j != last) d.flags |= Derivation::kMoreFollow;
                if (d.link == Derivation::kUnary) {
                    // The link becomes the index of the daughter entry's head in this same cell.
                    // The slot must be found before secondLink is overwritten, as it still holds
                    // the serial.
                    if (const WriteSlot* slot = daughterSlot(d))
                        d.firstLink = static_cast<std::uint16_t>(writeStarts_[slot->start]);
                    d.secondLink = Derivation::kNoLink;
                }
                if ((d.flags & Derivation::kAccepted) != 0) accepted = true;
                // Tree extraction uses the same bit for a derivation in progress, so it must not
                // remain set in the written cell.
                if (island) d.flags &= static_cast<std::uint8_t>(~Derivation::kAccepted);
                if (first) heads.push_back(static_cast<std::uint16_t>(at));
                array[at++] = d;
                first = false;
            }
        }
        // An item with nothing written gets no group, and the counts of the groups still add up to
        // the index of each following one.
        if (at == groupStart) continue;
        CategoryGroup group;
        group.key = static_cast<std::uint16_t>(items_[i].key);
        group.count = static_cast<std::uint16_t>(at - groupStart);
        group.features = items_[i].unionLength > 0
                             ? FeatureString::Store(items_[i].unionString.data(), target_->featureStore,
                                                    target_->featureCapacity, target_->featureUsed)
                             : 0;
        // In an island, a group without an accepted derivation is written but not live. It can
        // serve as daughter of a unary derivation, while CombinePair passes it by.
        group.flags = (!island || accepted) ? CategoryGroup::kLive : 0;
        group.firstHead = static_cast<std::uint16_t>(groupHeads);
        group.headCount = static_cast<std::uint16_t>(heads.size() - groupHeads);
        groups.push_back(group);
    }
    // The default record carries the end key. An empty cell has one too, since the loops in
    // CombinePair stop at that key and not at a count.
    groups.push_back(CategoryGroup{});
    CategoryGroup* list = analysis_.cellPool.AllocateArray<CategoryGroup>(groups.size());
    std::copy(groups.begin(), groups.end(), list);
    std::uint16_t* headList = heads.empty() ? nullptr : analysis_.cellPool.AllocateArray<std::uint16_t>(heads.size());
    std::copy(heads.begin(), heads.end(), headList);
    // Done after the last allocation, so that a failure before this point leaves the look-up's
    // readings in place. Capacity 0 then marks the new array as the pool's.
    target_->FreeDerivations();
    target_->derivations = array;
    target_->capacity = 0;
    target_->count = static_cast<std::uint16_t>(total);
    target_->groups = list;
    target_->heads = headList;
}

// Turns off entries that compete with a preferred derivation of the same category, together with
// unary entries built on them. Nothing is removed from the array, so all links into the cell stay
// valid.
void ChartParser::SuppressUnpreferred() {
    Derivation* d = target_->derivations;
    const int count = target_->count;
    // Entry starts: a derivation whose predecessor has no more-follow flag.
    std::vector<int>& entryOf = suppressEntryOf_;
    std::vector<int>& firstOf = suppressFirstOf_;
    entryOf.assign(count, 0);
    firstOf.clear();
    for (int i = 0; i < count; ++i) {
        if (i == 0 || (d[i - 1].flags & Derivation::kMoreFollow) == 0) firstOf.push_back(i);
        entryOf[i] = static_cast<int>(firstOf.size()) - 1;
    }
    std::vector<bool>& suppressed = suppressed_;
    suppressed.assign(firstOf.size(), false);
    // Whether the suppressed set is closed under the spreading below, with
    // restricted unaries spreading too (loose) or not (strict): closed loose
    // is closed strict as well. Nothing suppressed is closed under both; only
    // a newly suppressed entry opens them again, so most preferring
    // derivations spread nothing and skip the passes over the cell.
    bool closedLoose = true, closedStrict = true;
    for (int i = 0; i < count; ++i) {
        const Derivation& preferring = d[i];
        if ((preferring.flags & Derivation::kMarkPreferred) == 0 || preferring.category >= 14999) continue;
        const bool restricted = (preferring.flags & Derivation::kMarkRestricted) != 0;
        for (std::size_t k = 0; k < firstOf.size(); ++k) {
            // An entry does not suppress itself. Others of the category are spared if they are
            // preferred too, or if they are restricted and the preferring derivation is not.
            if (static_cast<int>(k) == entryOf[i]) continue;
            const Derivation& other = d[firstOf[k]];
            if (other.category != preferring.category) continue;
            if ((other.flags & Derivation::kMarkPreferred) != 0) continue;
            if (!restricted && (other.flags & Derivation::kMarkRestricted) != 0) continue;
            if (!suppressed[k]) closedLoose = closedStrict = false;
            suppressed[k] = true;
        }
        if (closedLoose || (!restricted && closedStrict)) continue;
        // The spreading below closes the set in the strict sense in any case, and in the loose
        // sense only when it was itself a loose one.
        closedStrict = true;
        closedLoose = restricted;
        // A unary may stand before its daughter in the array, so one pass can miss it; passes
        // repeat until none adds an entry. A single unary on a suppressed daughter is enough to
        // suppress the whole entry it belongs to.
        for (bool changed = true; changed;) {
            changed = false;
            for (int j = 0; j < count; ++j) {
                const Derivation& unary = d[j];
                if (unary.link != Derivation::kUnary || suppressed[entryOf[j]] || unary.firstLink >= count) continue;
                if (!suppressed[entryOf[unary.firstLink]]) continue;
                if ((unary.flags & Derivation::kMarkPreferred) != 0) continue;
                if ((unary.flags & Derivation::kMarkRestricted) != 0 && !restricted) continue;
                suppressed[entryOf[j]] = true;
                changed = true;
            }
        }
    }
    for (std::size_t k = 0; k < firstOf.size(); ++k)
        if (suppressed[k]) d[firstOf[k]].flags |= Derivation::kAlternative;
}

// Covers the sentence from left to right, at each word taking the longest span that has a reading
// and in it the reading with the best score. The chart is then reduced to these readings and the
// trees are built from them. score_ must be set.
void ChartParser::ParseWordByWord() {
    analysis_.analysisFlags |= SentenceAnalysis::kWordByWordBuilt;
    struct Choice {
        int x, e;
        Derivation derivation;
    };
    std::vector<Choice> chosen;
    for (int w = 0; w < words_;) {
        bool found = false;
        // If words 0 and 1 share a reading and no longer span from word 0 has one, that span is
        // chosen and the search goes on at word 2. A word without any reading is stepped over.
        for (int length = words_ - w; length >= 1 && !found; --length) {
            const int e = w + length - 1;
            SpanCell& cell = analysis_.cells[CellIndex(length - 1, e)];
            float best = 0.0f;
            const Derivation* bestDerivation = nullptr;
            for (const Derivation& d : cell) {
                // The cell may hold the look-up's array or be a finished one, where results of
                // rules stand beside the readings; the test picks out the readings in both.
                if (!d.IsLexical() || d.firstLink >= analysis_.readings.size()) continue;
                const float s = score_->LexicalScore(analysis_.ReadingAt(d.firstLink).finePOS, length - 1, e);
                // The null test lets the first reading in whatever its score, even a negative one.
                // On a tie the earlier reading stays.
                if (bestDerivation == nullptr || s > best) {
                    best = s;
                    bestDerivation = &d;
                }
            }
            if (bestDerivation != nullptr) {
                Derivation kept = *bestDerivation;
                kept.category = static_cast<std::uint16_t>(CategoryOf(analysis_.ReadingAt(kept.firstLink).finePOS));
                kept.features = 0;
                // Keeps the variant and the priority marks, and clears the alternative,
                // more-follow, built and accepted bits, which described the entry's place in the
                // old cell.
                kept.flags &= 0x9C;
                kept.score = best;
                chosen.push_back({length - 1, e, kept});
                w += length;
                found = true;
            }
        }
        if (!found) ++w;
    }
    // The choices are copies, so the arrays can go now. Each cell has to let go of its
    // derivations, groups and heads before the pool that may hold them is released.
    for (SpanCell& cell : analysis_.cells) {
        cell.FreeDerivations();
        cell.derivations = nullptr;
        cell.capacity = 0;
        cell.count = 0;
        cell.groups = nullptr;
        cell.heads = nullptr;
    }
    analysis_.cellPool.ReleaseAll(true);
    for (const Choice& choice : chosen) {
        SpanCell& cell = analysis_.cells[CellIndex(choice.x, choice.e)];
        Derivation* array = analysis_.cellPool.AllocateArray<Derivation>(1);
        array[0] = choice.derivation;
        CategoryGroup* groups = analysis_.cellPool.AllocateArray<CategoryGroup>(2);
        // One group with one derivation and one head, not marked live, as no rule is to combine
        // it. The default record after it ends the list.
        groups[0] = CategoryGroup{static_cast<std::uint16_t>(choice.derivation.Key()), 1, 0, 0, 0, 1};
        groups[1] = CategoryGroup{};
        std::uint16_t* heads = analysis_.cellPool.AllocateArray<std::uint16_t>(1);
        heads[0] = 0;
        cell.derivations = array;
        cell.count = 1;
        cell.groups = groups;
        cell.heads = heads;
    }
    BuildTrees();
}

}  // namespace mv
