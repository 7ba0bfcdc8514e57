/*
 * Computes the semantic slots of a parse node and two scores for how well its children fit each
 * other. A lexical node takes its slots from its paraphrase, while any other node gets them by
 * running its rule's operation words over the slots of the two children. The operations build on a
 * few slot comparisons that end in Similarity, which looks for codes shared by two relation lists.
 * Members carry state between these calls: compared_ and comparedLevel_ must be set before
 * Similarity runs with measure 1, factor_ before measure 2, and scratch_ hands a slot from one
 * operation to a later one.
 */
#include "engine/analysis/semantic_evaluator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

#include "engine/analysis/feature_set.h"
#include "engine/analysis/grammar_tables.h"
#include "engine/analysis/parse_tree.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {

namespace {

constexpr int kAll = 44;
constexpr int kAny = 50;
constexpr int kAsfStative = 72;
constexpr int kCoordAny = 131;
constexpr int kDospeak = 151;
constexpr int kNonhuman = 287;
constexpr int kPlace = 325;
constexpr int kReflex = 356;
constexpr int kVsfNonagent = 443;

// Only these three low bits take part in comparing and merging; a slot's higher flag bits are left
// as they were.
constexpr std::uint8_t kFlagBits = 0x07;
constexpr std::uint8_t kWordItself = 0x02;
constexpr std::uint8_t kRestriction = 0x04;

// The view points into the slot, so it is valid only while that slot lives and the literal is not
// rewritten. The length is bounded, so a literal filling its whole array needs no terminator.
std::string_view Literal(const SemanticSlot& slot, int k) {
    return {slot.words[k], strnlen(slot.words[k], SemanticSlot::kWordSize)};
}

// The old literal is wiped before the copy, so text must not view the literal being set. Longer
// text is cut to kWordSize - 1 bytes, which keeps a terminating zero.
void SetLiteral(SemanticSlot& slot, int k, std::string_view text) {
    std::memset(slot.words[k], 0, SemanticSlot::kWordSize);
    std::memcpy(slot.words[k], text.data(), std::min<std::size_t>(text.size(), SemanticSlot::kWordSize - 1));
}

// A slot's positive codes, held in place: every node scored compares them.
struct PositiveCodes {
    std::array<int, SemanticSlot::kAtomCount> codes{};
    int size = 0;
    const int* begin() const { return codes.data(); }
    const int* end() const { return codes.data() + size; }
};

// Positive codes up to the first 0.
PositiveCodes Codes(const SemanticSlot& slot) {
    PositiveCodes out;
    // Negative codes are passed over but do not end the scan; only a 0 does.
    for (int i = 0; i < SemanticSlot::kAtomCount && slot.atoms[i] != 0; ++i)
        if (slot.atoms[i] > 0) out.codes[out.size++] = slot.atoms[i];
    return out;
}

// The scan stops at the first 0, so asking for code 0 is always false.
bool HasCode(const SemanticSlot& slot, int code) {
    for (int i = 0; i < SemanticSlot::kAtomCount && slot.atoms[i] != 0; ++i)
        if (slot.atoms[i] == code) return true;
    return false;
}

// Only the first code, first literal and low flag bits count; a slot holding nothing but a second
// literal is still empty.
bool EntirelyEmpty(const SemanticSlot& slot) {
    return slot.atoms[0] == 0 && slot.words[0][0] == 0 && (slot.flags & kFlagBits) == 0;
}

bool IsRestriction(const SemanticSlot& slot) { return (slot.flags & kRestriction) != 0; }

// The code arrays are compared byte for byte, so order matters: codes 5, 7 differ from 7, 5.
bool SameSlot(const SemanticSlot& a, const SemanticSlot& b) {
    return (a.flags & kFlagBits) == (b.flags & kFlagBits) && std::memcmp(a.atoms, b.atoms, sizeof a.atoms) == 0 &&
           Literal(a, 0) == Literal(b, 0) && Literal(a, 1) == Literal(b, 1);
}

// Inserts as into a set: a code already there is not repeated, and a slot with no free place stays
// unchanged.
void AddCode(SemanticSlot& slot, int code) {
    for (int i = 0; i < SemanticSlot::kAtomCount; ++i) {
        if (slot.atoms[i] == code) return;
        if (slot.atoms[i] == 0) {
            slot.atoms[i] = static_cast<std::int16_t>(code);
            return;
        }
    }
}

// "xdummy" in a first literal: the second literals must be equal and
// non-empty.
bool DummyRuleHolds(const SemanticSlot& a, const SemanticSlot& b) {
    if (Literal(a, 0) != "xdummy" && Literal(b, 0) != "xdummy") return true;
    return !Literal(a, 1).empty() && Literal(a, 1) == Literal(b, 1);
}

// The literals of a meet: the argument's when the head has "all", the
// head's when the argument has it, else those present in both.
void MeetLiterals(SemanticSlot& target, const SemanticSlot& head, const SemanticSlot& argument) {
    if (HasCode(head, kAll)) {
        SetLiteral(target, 0, Literal(argument, 0));
        SetLiteral(target, 1, Literal(argument, 1));
    } else if (HasCode(argument, kAll)) {
        SetLiteral(target, 0, Literal(head, 0));
        SetLiteral(target, 1, Literal(head, 1));
    } else {
        // Shared words are packed to the front: head literals "a", "b" against argument "b" give
        // "b" as the first literal. The second is not written then, so target should start out
        // blank.
        int k = 0;
        for (int i = 0; i < 2; ++i) {
            const auto word = Literal(head, i);
            if (word.empty()) continue;
            if (word == Literal(argument, 0) || word == Literal(argument, 1)) SetLiteral(target, k++, word);
        }
    }
}

void MeetFlags(SemanticSlot& target, const SemanticSlot& a, const SemanticSlot& b) {
    // Bits survive when both sides have them, so 0x06 and 0x03 give 0x02. A side with kCoordAny is
    // neutral and yields to the other side's bits; if both have it, a's bits win because the
    // second test runs last.
    std::uint8_t bits = a.flags & b.flags & kFlagBits;
    if (HasCode(a, kCoordAny)) bits = b.flags & kFlagBits;
    if (HasCode(b, kCoordAny)) bits = a.flags & kFlagBits;
    target.flags = static_cast<std::uint8_t>((target.flags & ~kFlagBits) | bits);
}

// One shared blank slot, so a missing child can be read by reference like any other.
const SemanticSlot& EmptySlot() {
    static const SemanticSlot empty;
    return empty;
}

}  // namespace

SemanticEvaluator::SemanticEvaluator(SentenceAnalysis& analysis, const GrammarTables& grammar)
    : analysis_(analysis), grammar_(grammar) {}

// The level is found in two steps, code to level number and level number to value; an index out of
// range at either step gives 0.
float SemanticEvaluator::LevelOf(int code) const {
    if (code <= 0 || static_cast<std::size_t>(code) >= grammar_.semanticCodes.size()) return 0.0f;
    const std::uint16_t level = grammar_.semanticCodes[code].level;
    return level < grammar_.levelValues.size() ? grammar_.levelValues[level] : 0.0f;
}

// Similarity reads both members under measure 1, so this must run each time the outer code of a
// comparison changes.
void SemanticEvaluator::NoteCompared(int code) {
    compared_ = code;
    comparedLevel_ = LevelOf(code);
}

// The test is one-way: it searches the list of code for other, not the reverse, and skips entries
// marked indirect.
bool SemanticEvaluator::HasDirectRelation(int code, int other) const {
    if (code <= 0 || static_cast<std::size_t>(code) >= grammar_.semanticCodes.size()) return false;
    const SemanticCodeRecord& record = grammar_.semanticCodes[code];
    for (int i = 0; i < record.relationCount; ++i) {
        const std::size_t at = record.firstRelation + i;
        if (at < grammar_.semanticRelations.size() && grammar_.semanticRelations[at].code == other &&
            grammar_.semanticRelations[at].indirect == 0)
            return true;
    }
    return false;
}

// Walks the relation lists of both codes in step and scores each code found in both from the
// smaller of its two weights. The best score is returned and its code goes to matched; with
// nothing in common the result is kNoRelation and matched is 0.
float SemanticEvaluator::Similarity(int a, int b, int* matched, bool indirect, int measure) {
    const auto& codes = grammar_.semanticCodes;
    const auto& relations = grammar_.semanticRelations;
    auto range = [&](int code) -> std::span<const SemanticRelation> {
        if (code <= 0 || static_cast<std::size_t>(code) >= codes.size()) return {};
        const SemanticCodeRecord& r = codes[code];
        // A list that would run past the relation table counts as empty, so the code matches
        // nothing.
        if (r.firstRelation + r.relationCount > relations.size()) return {};
        return relations.subspan(r.firstRelation, r.relationCount);
    };
    const auto ra = range(a), rb = range(b);
    // The flag is only ever raised here; a caller that wants it for one comparison clears it
    // first, as MatchSlots does.
    if (!ra.empty() && a != kDospeak && (codes[a].flags & 1) == 0) flag_ = true;
    float best = kNoRelation;
    int bestCode = 0;
    std::size_t i = 0, j = 0;
    // Both lists must be in ascending code order, since the smaller side is skipped for good.
    while (i < ra.size() && j < rb.size()) {
        if (ra[i].code < rb[j].code) {
            ++i;
        } else if (rb[j].code < ra[i].code) {
            ++j;
        } else {
            const int common = ra[i].code;
            if (indirect || (ra[i].indirect == 0 && rb[j].indirect == 0)) {
                const float e = std::min(ra[i].weight, rb[j].weight);
                float value;
                // Measure 1 judges a fit. With level 10 and weight 8, sharing kDospeak gives 0.45
                // - 0.085 = 0.365. Sharing the compared code itself gives at least 0.1, and 0.2 at
                // weight 40. Sharing any other code gives -1 or lower, for example -1.4 at level
                // 40 and weight 0.
                if (measure == 1) {
                    if (common == kDospeak)
                        value = 0.45f - 0.0425f * (comparedLevel_ - e);
                    else if (common == compared_)
                        value = std::max(e * 0.005f, 0.1f);
                    else
                        value = std::min(-0.035f * (comparedLevel_ - e), -1.0f);
                } else {
                    // Here the weight is just scaled: weight 20 gives 1.0 with factor 0.05 and 0.1
                    // with factor 0.005.
                    value = e * factor_;
                }
                // The strict comparison keeps the lowest code when scores tie.
                if (value > best) {
                    best = value;
                    bestCode = common;
                }
            }
            ++i;
            ++j;
        }
    }
    if (matched != nullptr) *matched = bestCode;
    return best;
}

// Decides which slot is the restriction (r) and which one has to meet it (f), then adds points for
// literals, reflexive codes and related codes. Without a usable restriction on either side the
// score is 0.
float SemanticEvaluator::MatchSlots(const SemanticSlot& a, const SemanticSlot& b, int mode) {
    const SemanticSlot* r;
    const SemanticSlot* f;
    bool literalOnly;
    const bool bRestriction = (b.flags & kRestriction) != 0 && (b.flags & kWordItself) == 0;
    if ((a.flags & kWordItself) != 0) {
        if (!bRestriction) return 0.0f;
        r = &b, f = &a, literalOnly = false;
    } else if ((a.flags & kRestriction) != 0) {
        // When f has neither flag, its codes are not compared and literals and the reflexive test
        // alone decide.
        r = &a, f = &b, literalOnly = (b.flags & (kWordItself | kRestriction)) == 0;
    } else {
        if (!bRestriction) return 0.0f;
        r = &b, f = &a, literalOnly = true;
    }
    // Any mode but 0 compares first literals only.
    const int literals = mode == 0 ? 2 : 1;
    float g = 0.0f;
    bool negated = false, negatedMatched = false;
    for (int i = 0; i < literals; ++i) {
        const auto word = Literal(*r, i);
        if (word.empty()) break;
        for (int k = 0; k < literals; ++k) {
            const auto other = Literal(*f, k);
            if (other.empty()) break;
            // A literal starting with '!' is matched without that mark and scored once, after the
            // loop: 7 if f has the word, -40 if not. A plain literal adds 1.5 for each equal pair
            // and costs nothing when absent.
            if (word[0] == '!') {
                if (word.substr(1) == other) negatedMatched = true;
            } else if (word == other) {
                g += 1.5f;
            }
        }
        if (word[0] == '!') negated = true;
    }
    float h = 0.0f;
    // A reflexive restriction needs a reflexive f, and f can only prove that when its codes are
    // compared; otherwise it costs 40.
    if (HasCode(*r, kReflex)) h = literalOnly ? -40.0f : HasCode(*f, kReflex) ? 1.0f : -40.0f;
    float l = g + h;
    if (negated) l += negatedMatched ? 7.0f : -40.0f;
    if (literalOnly) return l;
    if (!DummyRuleHolds(*r, *f)) return 0.0f;
    // Cleared so that the kNonhuman test below sees only what this pair of slots raised.
    flag_ = false;
    float v = kNoRelation;
    for (const int rc : Codes(*r)) {
        NoteCompared(rc);
        for (const int fc : Codes(*f)) v = std::max(v, Similarity(rc, fc, nullptr, true, 1));
    }
    // No shared relation at all gives 0, and the literal points in l are dropped with it. The
    // threshold lies above kNoRelation so that a float comparison suffices.
    if (v <= -1e29f) return 0.0f;
    if (v >= 0.0f) return v + l;
    // A poor code fit is forgiven when f carries kAny, or kNonhuman with the flag raised; then
    // only l counts.
    if (HasCode(*f, kAny) || (HasCode(*f, kNonhuman) && flag_)) v = 0.0f;
    return v + l;
}

// Scores every pair of positive codes and returns the best, or kNoRelation if none are related.
// When target is given it receives the meet of the two slots; callers that want the score alone
// pass null.
float SemanticEvaluator::Subsumption(SemanticSlot* target, const SemanticSlot& head, const SemanticSlot& argument,
                                     bool indirect, int measure) {
    if (!DummyRuleHolds(head, argument)) {
        if (target != nullptr) target->Clear();
        return 0.0f;
    }
    float best = kNoRelation;
    int bestCode = 0;
    for (const int hc : Codes(head)) {
        NoteCompared(hc);
        for (const int ac : Codes(argument)) {
            int common = 0;
            const float value = Similarity(hc, ac, &common, indirect, measure);
            if (value > best) {
                best = value;
                bestCode = common;
            }
        }
    }
    if (target != nullptr) {
        SemanticSlot meet;
        // The best common code goes in first, so it leads the meet; codes present in both slots
        // follow.
        if (best > kNoRelation) AddCode(meet, bestCode);
        for (const int hc : Codes(head))
            if (HasCode(argument, hc)) AddCode(meet, hc);
        // A meet without codes stays wholly blank, taking neither flags nor literals.
        if (meet.atoms[0] != 0) {
            MeetFlags(meet, head, argument);
            MeetLiterals(meet, head, argument);
        }
        *target = meet;
    }
    return best;
}

// Joins the slots on their head code, the first code listed in the grammar's headCodes, and their
// first literal. If one side has neither, the other side's are taken for a score of 0. If both
// have something and nothing conflicts, the score is 7: a code on one side and a literal on the
// other combine into one slot.
float SemanticEvaluator::MergeHeads(SemanticSlot& target, const SemanticSlot& head, const SemanticSlot& argument,
                                    bool& merged) {
    merged = false;
    if (!DummyRuleHolds(head, argument)) return 0.0f;
    auto headCode = [&](const SemanticSlot& slot) {
        for (int i = 0; i < SemanticSlot::kAtomCount && slot.atoms[i] != 0; ++i)
            for (const std::uint16_t code : grammar_.headCodes)
                if (slot.atoms[i] == code) return int{code};
        return 0;
    };
    const int hc = headCode(head), ac = headCode(argument);
    const auto hl = Literal(head, 0), al = Literal(argument, 0);
    const bool headHas = hc != 0 || !hl.empty(), argumentHas = ac != 0 || !al.empty();
    if (!headHas && !argumentHas) return 0.0f;
    if (headHas != argumentHas) {
        const SemanticSlot& one = headHas ? head : argument;
        const int code = headHas ? hc : ac;
        target.flags = static_cast<std::uint8_t>((target.flags & ~kFlagBits) | (one.flags & kFlagBits));
        if (code != 0) AddCode(target, code);
        SetLiteral(target, 0, Literal(one, 0));
        merged = true;
    } else {
        // Two different head codes or two different first literals cost 40 and leave target and
        // merged alone.
        if ((hc != 0 && ac != 0 && hc != ac) || (!hl.empty() && !al.empty() && hl != al)) return -40.0f;
        target.flags = static_cast<std::uint8_t>((target.flags & ~kFlagBits) | ((head.flags | argument.flags) & kFlagBits));
        if (hc != 0 || ac != 0) AddCode(target, hc != 0 ? hc : ac);
        SetLiteral(target, 0, hl.empty() ? al : hl);
        merged = true;
    }
    // Reached with no code in target, as when literals alone agreed. MergeCodes replaces the whole
    // slot, including the flags and literal just set.
    if (target.atoms[0] == 0) MergeCodes(target, head, argument);
    return headHas != argumentHas ? 0.0f : 7.0f;
}

// Keeps each code that the other slot also has or that has a direct relation to one of the other's
// codes. A blank side imposes nothing, so the other slot is taken whole.
void SemanticEvaluator::MergeCodes(SemanticSlot& work, const SemanticSlot& first, const SemanticSlot& second) {
    if (EntirelyEmpty(first)) {
        work = second;
        return;
    }
    if (EntirelyEmpty(second)) {
        work = first;
        return;
    }
    SemanticSlot merged;
    MeetFlags(merged, first, second);
    MeetLiterals(merged, first, second);
    auto related = [&](int code, const SemanticSlot& other) {
        if (HasCode(other, code)) return true;
        for (const int oc : Codes(other))
            if (HasDirectRelation(code, oc)) return true;
        return false;
    };
    for (const int c : Codes(first))
        if (related(c, second)) AddCode(merged, c);
    for (const int c : Codes(second))
        if (related(c, first)) AddCode(merged, c);
    // With no code surviving, the meet through indirect relations replaces the result, flags and
    // literals included; it may be blank too.
    if (merged.atoms[0] == 0) {
        Subsumption(&merged, first, second, true, 1);
    }
    work = merged;
}

// Fills target with the combination of both slots and returns its score. A head that has content
// usually takes the loose path, which stops after the meet and literal points. The full merge
// further down is reached only by two restrictions, because a blank head or argument returns
// earlier.
float SemanticEvaluator::Distance(SemanticSlot& target, const SemanticSlot& head, const SemanticSlot& argument) {
    target.Clear();
    bool loose;
    if (IsRestriction(head) && (IsRestriction(argument) || EntirelyEmpty(argument))) {
        factor_ = 0.005f;
        loose = false;
    } else if (IsRestriction(head) || head.atoms[0] != 0 || head.words[0][0] != 0 || (head.flags & 0x03) != 0) {
        factor_ = 0.05f;
        loose = true;
    } else {
        factor_ = 0.005f;
        loose = false;
    }
    // Direct relations only, under measure 2, which is why factor_ had to be chosen first.
    float base = Subsumption(&target, head, argument, false, 2);
    if (base <= -1e29f) base = 0.0f;
    if (!IsRestriction(head) && !IsRestriction(argument))
        for (int i = 0; i < 2; ++i) {
            const auto word = Literal(head, i);
            if (!word.empty() && (word == Literal(argument, 0) || word == Literal(argument, 1))) base += 10.0f;
        }
    // target keeps the meet from Subsumption here.
    if (loose) return base;
    if (!DummyRuleHolds(head, argument)) return base;
    if (EntirelyEmpty(head)) {
        target = argument;
        return 0.0f;
    }
    if (EntirelyEmpty(argument)) {
        target = head;
        return 0.0f;
    }
    // Each shared code whose name starts with "vsf_" or "asf_" adds 1.25.
    for (const int hc : Codes(head)) {
        if (static_cast<std::size_t>(hc) >= grammar_.semanticCodes.size()) continue;
        const std::string_view name = grammar_.semanticCodes[hc].name;
        if ((name.starts_with("vsf_") || name.starts_with("asf_")) && HasCode(argument, hc)) base += 1.25f;
    }
    bool merged = false;
    base += MergeHeads(target, head, argument, merged);
    // Without joined heads the codes are merged instead, and a result with content ends the
    // scoring before the penalty below.
    if (!merged && !SameSlot(head, argument)) {
        SemanticSlot work;
        MergeCodes(work, head, argument);
        if (!EntirelyEmpty(work)) {
            target = work;
            return base;
        }
    }
    // The fit is measured in both directions, for the score alone. Only a negative
    // head-to-argument value counts, and only if the reverse direction found a relation: -1.4 adds
    // -4.2.
    float s = Subsumption(nullptr, head, argument, true, 1);
    const float r = Subsumption(nullptr, argument, head, true, 1);
    if (s <= -1e29f) s = 0.0f;
    if (r > -1e29f && s < 0.0f) return base + 3.0f * s;
    return base;
}

std::string SemanticEvaluator::PrepositionOf(const ParseTreeNode* node) const {
    if (node == nullptr || node->record.features == 0 || analysis_.cells.empty()) return {};
    // The feature number is an index into the store of the cell covering the node's span, so it
    // means nothing without that cell.
    const SpanCell& cell = analysis_.cells[CellIndex(node->record.spanLength, node->record.spanEnd)];
    const std::uint16_t* string = FeatureString::At(cell.featureStore, node->record.features);
    if (FeatureString::SegmentType(string, 0) != kFreeValueSegmentType) return {};
    return FreeValueRegistry::Instance().NameOf(FeatureString::Segment(string, 0)[0]);
}

// Loads three slots from the paraphrase, using its stored array if there is one; the fourth stays
// blank. Without a paraphrase all stay blank.
void SemanticEvaluator::LoadLexicalSlots(ScoringRecord& node) {
    for (auto& slot : node.slots) slot.Clear();
    if (!node.paraphrase) return;
    const SemanticSlot* stored = node.paraphrase->SemanticSlotsPointer();
    SemanticSlot records[3];
    if (stored != nullptr) {
        for (int i = 0; i < 3; ++i) records[i].Assign(stored[i]);
    } else {
        node.paraphrase->SemanticSlots(records);
    }
    SemanticSlot copied[3];
    CopySemanticSlots(copied, records);
    for (int i = 0; i < 3; ++i) node.slots[i].Assign(copied[i]);
    SemanticSlot& own = node.slots[0];
    if ((own.flags & kWordItself) != 0) {
        // Noted before the first literal is overwritten, because it decides whether the second one
        // is kept.
        const bool hadLiteral = own.words[0][0] != 0;
        std::string headword = node.paraphrase->FinePOSOfParaphrase().BaseForm().Entry().KeyText();
        // Only the last word of a headword counts: "ice cream" gives "cream".
        const auto blank = headword.rfind(' ');
        if (blank != std::string::npos) headword = headword.substr(blank + 1);
        // A leading '!' gets one byte extra, so ten bytes of the word itself remain either way.
        const std::size_t limit = !headword.empty() && headword[0] == '!' ? 11 : 10;
        SetLiteral(own, 0, headword.substr(0, limit));
        if (!hadLiteral) SetLiteral(own, 1, "");
    }
}

void SemanticEvaluator::Evaluate(ScoringRecord& node, const ParseTreeNode* first, const ParseTreeNode* second,
                                 std::uint16_t rule) {
    restriction_ = 0.0f;
    distance_ = 0.0f;
    if ((node.flags & ScoringRecord::kLexical) != 0) {
        LoadLexicalSlots(node);
        return;
    }
    for (auto& slot : node.slots) slot.Clear();
    // Bit 15 is not part of the rule index, and 0xFFFF means no rule at all.
    const std::uint16_t index = rule & 0x7FFF;
    if ((node.flags & ScoringRecord::kExcluded) != 0 || rule == 0xFFFF || index >= grammar_.rules.size()) return;
    const GrammarRule& r = grammar_.rules[index];
    // firstOperation counts blocks of four words, so 3 starts at word 12, while operationCount
    // counts single words.
    const std::size_t begin = std::size_t{r.firstOperation} * 4;
    const std::size_t end = std::min(begin + r.operationCount, grammar_.program.size());
    const SemanticSlot* a = first ? first->record.slots : nullptr;
    const SemanticSlot* b = second ? second->record.slots : nullptr;
    auto firstSlot = [&](int k) -> const SemanticSlot& { return a ? a[k] : EmptySlot(); };
    auto secondSlot = [&](int k) -> const SemanticSlot& { return b ? b[k] : EmptySlot(); };
    for (std::size_t at = begin; at < end;) {
        const std::uint16_t op = grammar_.program[at];
        const std::uint16_t operand = at + 1 < end ? grammar_.program[at + 1] : 0;
        // Operands are stepped over even for operations skipped below; otherwise they would be
        // read as operations.
        at += 1 + FeatureProgram::OperandCount(op);
        const int operation = FeatureProgram::Operation(op);
        if (operation <= 3) continue;
        // Bits 5-6 and bits 0-1 hold slot numbers from 0 to 3.
        const int target = (op >> 5) & 3, source = op & 3;
        switch (FeatureProgram::Kind(op)) {
        case 1: {
            // In this kind target picks a slot of the first child, not of the node being filled.
            const SemanticSlot& x = firstSlot(target);
            const SemanticSlot& y = secondSlot(source);
            if (operation == 4) {
                restriction_ += MatchSlots(x, y, 0);
            } else if (operation == 5) {
                // Counts at 0.7 and on first literals only, when y stands for a word and the
                // second literals agree.
                if ((y.flags & kWordItself) != 0 && !Literal(x, 1).empty() && Literal(x, 1) == Literal(y, 1))
                    restriction_ += 0.7f * MatchSlots(x, y, 1);
            } else if (operation == 6) {
                restriction_ += MatchSlots(x, y, 0);
                scratch_ = y;
                // Gives the first literal some text, so that the preposition can sit in the
                // second.
                if (scratch_.words[0][0] == 0) SetLiteral(scratch_, 0, "zdummy");
                SetLiteral(scratch_, 1, PrepositionOf(first).substr(0, 11));
            } else if (operation == 7 || operation == 9 || operation == 8) {
                SemanticSlot fresh;
                // Operation 9 scores but throws the combined slot away, 8 keeps the slot in
                // scratch_ but not the score, and 7 keeps both.
                const float d = Distance(operation == 9 ? fresh : scratch_, x, y);
                if (operation != 8) {
                    distance_ += d;
                    const std::string p = PrepositionOf(first);
                    if (!p.empty() && p == PrepositionOf(second)) distance_ += 5.0f;
                }
            } else if (operation == 10) {
                if (!SameSlot(x, y)) restriction_ -= 40.0f;
            }
            break;
        }
        case 2:
            node.slots[target].Assign(firstSlot(source));
            break;
        case 3:
            node.slots[target].Assign(secondSlot(source));
            break;
        case 4:
            // Uses whatever an earlier operation left in scratch_, which is not cleared between
            // nodes.
            node.slots[target].Assign(scratch_);
            break;
        case 5:
            if (operation == 11) {
                // Reads the node's own first slot, so it has to come after the operation that
                // fills it.
                restriction_ += HasCode(node.slots[0], kPlace) ? 0.001f : -0.01f;
            } else if (operation == 12) {
                if (operand < grammar_.semanticStrings.size()) {
                    SemanticSlot parsed[4];
                    ParseSemanticSlots(parsed, grammar_.semanticStrings[operand]);
                    for (int i = 0; i < 4; ++i) node.slots[i].Assign(parsed[i]);
                }
            } else if (operation == 13) {
                for (const auto& slot : node.slots)
                    if (HasCode(slot, kVsfNonagent) || HasCode(slot, kAsfStative)) {
                        // The break leaves the slot loop, so the 1.5 is taken once however many
                        // slots match.
                        restriction_ -= 1.5f;
                        break;
                    }
            }
            break;
        default:
            break;
        }
    }
}

bool FeatureRecordHasCode(const SemanticSlot& slot, std::uint16_t code) {
    const bool negate = (code & 0x8000) != 0;
    return HasCode(slot, code & 0x7FFF) != negate;
}

bool SlotSatisfiesFeatureCodes(const SemanticSlot& slot, std::string_view codes) {
    std::istringstream in{std::string(codes)};
    std::string name;
    int count = 0;
    while (in >> name && count < 10) {
        const bool negate = name[0] == '-';
        const int code = SemanticAtomCode(negate ? std::string_view(name).substr(1) : std::string_view(name));
        // Unknown names neither fail the test nor count towards the limit of ten.
        if (code <= 0) continue;
        ++count;
        if (!FeatureRecordHasCode(slot, static_cast<std::uint16_t>(code | (negate ? 0x8000 : 0)))) return false;
    }
    return true;
}

}  // namespace mv
