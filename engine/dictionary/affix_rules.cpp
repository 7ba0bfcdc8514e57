/*
 * Derives dictionary entries for affixed words from the entries of their stems. A rule set's Apply
 * returns an iterator that first offers the text unchanged and then the rewritten forms of the
 * rules that match; each such form carries an acceptor. When an entry is found for a form, the
 * acceptor checks it against the rule's template and builds the derived readings in a temporary
 * dictionary. The iterators and first acceptor share a stop flag, and the rule sets pass a memo on
 * to the acceptors so that a reading is not derived twice.
 */
#include "engine/dictionary/affix_rules.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/analysis/feature_text.h"
#include "engine/analysis/pos_names.h"
#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/english_word_forms.h"
#include "engine/dictionary/generic_entries.h"
#include "engine/dictionary/hyphen_rewriters.h"
#include "engine/dictionary/semantic_features.h"

namespace mv {

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c + 32) : c; }

// Drops one trailing apostrophe before the look-up, so a marked and an unmarked name give the same
// code; ResultPOSIsMarked tells them apart.
int CodeOfName(const char* name) {
    std::string_view text(name);
    if (!text.empty() && text.back() == '\'') text.remove_suffix(1);
    return POSCodeOfName(text);
}

}  // namespace

namespace affix_rule {

namespace {

// What matching a rule needs to know of it, measured once per table.
struct RuleShape {
    std::uint8_t affixLength = 0;
    std::uint8_t replacementLength = 0;
    // The affix's character that must stand at the word's edge (lower
    // case; 0 when the pattern there is a letter class).
    char edge = 0;
};

// Lengths are kept in eight bits, so an affix or replacement has to stay below 256 characters.
std::vector<RuleShape> MeasureRules(const AffixRule* rules, int count) {
    std::vector<RuleShape> shapes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const AffixRule& rule = rules[i];
        RuleShape& shape = shapes[static_cast<std::size_t>(i)];
        shape.affixLength = static_cast<std::uint8_t>(std::strlen(rule.affix));
        shape.replacementLength = static_cast<std::uint8_t>(std::strlen(rule.replacement));
        // An empty affix keeps edge at 0 and thus counts as fitting any word.
        if (shape.affixLength == 0) continue;
        const char c = rule.isPrefix ? rule.affix[0] : rule.affix[shape.affixLength - 1];
        // The four class letters have this meaning just at the end of a suffix pattern; at the
        // start of a prefix the same letters are plain characters.
        const bool letterClass = !rule.isPrefix && (c == 'C' || c == 'V' || c == 'D' || c == 'W');
        shape.edge = letterClass ? 0 : Lower(c);
    }
    return shapes;
}

// One rule table measured, with the positions of its rules that are not
// stand-alone listed by the character they need at the word's edge (the
// rules with a letter class there in every list).
struct RuleTable {
    // Positions are added in ascending order, which the binary search in NextCandidate needs. A
    // suffix rule ending in "s" goes into byLast['s'] alone, while one with edge 0 goes into all
    // 256 lists. Positions are stored in 16 bits, which limits the size of a table.
    RuleTable(const AffixRule* tableRules, int tableCount)
        : rules(tableRules), count(tableCount), shapes(MeasureRules(tableRules, tableCount)) {
        for (int i = 0; i < count; ++i) {
            if (affix_template::IsStandalone(*rules[i].entryTemplate)) continue;
            const char edge = shapes[static_cast<std::size_t>(i)].edge;
            auto& lists = rules[i].isPrefix ? byFirst : byLast;
            for (int c = 0; c < 256; ++c) {
                if (edge == 0 || static_cast<unsigned char>(edge) == c)
                    lists[static_cast<std::size_t>(c)].push_back(static_cast<std::uint16_t>(i));
            }
        }
    }

    const AffixRule* rules;
    int count;
    std::vector<RuleShape> shapes;
    std::vector<std::uint16_t> byFirst[256];
    std::vector<std::uint16_t> byLast[256];
};

// Finds the table by the rule's address, so a copied rule is not recognised and gives null. The
// measured tables are built at the first call and then reused.
const RuleTable* TableOf(const AffixRule* rule) {
    using namespace morphology_data;
    static const RuleTable tables[] = {
        {kPrefixAffixRules, kPrefixAffixRulesCount},
        {kSuffixAffixRules, kSuffixAffixRulesCount},
        {kFirstWordAffixRules, kFirstWordAffixRulesCount},
    };
    for (const RuleTable& table : tables) {
        if (rule >= table.rules && rule < table.rules + table.count) return &table;
    }
    return nullptr;
}

const RuleShape* ShapeOf(const AffixRule& rule) {
    const RuleTable* table = TableOf(&rule);
    return table ? &table->shapes[static_cast<std::size_t>(&rule - table->rules)] : nullptr;
}

}  // namespace

// Returns the lowest position at or after from whose rule might fit the word, or count when there
// is none. It is a filter on the outer characters and the caller still has to run Rewrite. Rules
// with a stand-alone template are passed over. A rule array that is not exactly one of the known
// tables is scanned one by one without the edge test.
int NextCandidate(const AffixRule* rules, int count, int from, std::string_view word) {
    const RuleTable* table = TableOf(rules);
    if (!table || table->rules != rules || table->count != count) {
        for (int i = from; i < count; ++i) {
            if (!affix_template::IsStandalone(*rules[i].entryTemplate)) return i;
        }
        return count;
    }
    // An empty word looks under character 0, where just the rules with edge 0 are listed.
    const unsigned char first = word.empty() ? 0 : static_cast<unsigned char>(Lower(word.front()));
    const unsigned char last = word.empty() ? 0 : static_cast<unsigned char>(Lower(word.back()));
    int next = count;
    // Prefix and suffix rules are listed apart but share one numbering, so the smaller of the two
    // hits keeps the table's order.
    for (const std::vector<std::uint16_t>* list : {&table->byFirst[first], &table->byLast[last]}) {
        const auto at = std::lower_bound(list->begin(), list->end(), static_cast<std::uint16_t>(std::max(from, 0)));
        if (at != list->end()) next = std::min(next, static_cast<int>(*at));
    }
    return next;
}

bool Rewrite(const AffixRule& rule, const char* word, std::string& rewritten) {
    return Rewrite(rule, word, std::strlen(word), rewritten);
}

// On failure rewritten is left empty. It is cleared before the word is read, so word must not
// point into it.
bool Rewrite(const AffixRule& rule, const char* word, std::size_t length, std::string& rewritten) {
    rewritten.clear();
    const RuleShape* known = ShapeOf(rule);
    RuleShape measured;
    if (!known) {
        // A rule outside the known tables is measured on the spot; its edge stays 0, so the quick
        // test below is skipped and the full match decides.
        measured.affixLength = static_cast<std::uint8_t>(std::strlen(rule.affix));
        measured.replacementLength = static_cast<std::uint8_t>(std::strlen(rule.replacement));
    }
    const RuleShape& shape = known ? *known : measured;
    const std::size_t affixLength = shape.affixLength;
    if (length < affixLength) return false;
    // Most rules fail on the character at the word's edge.
    if (shape.edge != 0 && length > 0 && Lower(rule.isPrefix ? word[0] : word[length - 1]) != shape.edge) return false;
    if (rule.isPrefix) {
        for (std::size_t i = 0; i < affixLength; ++i)
            if (Lower(word[i]) != rule.affix[i]) return false;
        // Limits the new word to 80 characters. The length check above ensures that subtracting
        // the affix cannot wrap below zero.
        if (length + shape.replacementLength - affixLength > 80) return false;
        rewritten.reserve(shape.replacementLength + length - affixLength);
        rewritten.assign(rule.replacement, shape.replacementLength);
        rewritten.append(word + affixLength, length - affixLength);
        // Happens when the word is the affix itself and the replacement is empty.
        if (rewritten.empty()) return false;
        // Carries a capital over to the new first letter: with affix "un" and an empty
        // replacement, "Unhappy" gives "Happy".
        if (IsUpper(word[0]) && rewritten[0] >= 'a' && rewritten[0] <= 'z')
            rewritten[0] = static_cast<char>(rewritten[0] - 32);
        return true;
    }
    char buffer[160];
    // The suffix matcher writes the new word into buffer; an empty result is treated as no match,
    // so a successful Rewrite never yields an empty text.
    if (!MatchSuffixPattern(buffer, sizeof buffer, word, length, rule.replacement, shape.replacementLength, rule.affix,
                            affixLength, 0) ||
        buffer[0] == '\0') {
        return false;
    }
    rewritten = buffer;
    return true;
}

}  // namespace affix_rule

namespace affix_template {

bool IsStandalone(const AffixEntryTemplate& t) { return t.standalone != 0; }
int SourcePOSCode(const AffixEntryTemplate& t) { return CodeOfName(t.sourcePOS); }
int ResultPOSCode(const AffixEntryTemplate& t) { return CodeOfName(t.resultPOS); }
bool ResultPOSIsMarked(const AffixEntryTemplate& t) {
    const auto length = std::strlen(t.resultPOS);
    return length > 0 && t.resultPOS[length - 1] == '\'';
}

// Compares position by position, with "*" fitting anything. If s is the longer one, its tail is
// not checked; if the condition is longer, its tail may hold just "*" or "_". So "A*_" holds for
// "AB", "A*C" does not, and an empty condition always holds.
bool GrammarConditionHolds(const AffixEntryTemplate& t, const char* s, int slot) {
    const char* c = t.grammarConditions[slot];
    for (; *c != '\0' && *s != '\0'; ++c, ++s)
        if (*c != '*' && *c != *s) return false;
    for (; *c != '\0'; ++c)
        if (*c != '*' && *c != '_') return false;
    return true;
}

// Lays the template over s: "$", "*" and "." keep what is there and other characters replace it.
// The result is as long as the longer of the two, at most 100, with "?" where s has nothing. For s
// "AB" and the template "*C$" this gives "AC?". An s of "#" is not copied, and a template of "NO"
// gives an empty code.
std::string ResultGrammarCode(const AffixEntryTemplate& t, const char* s, int slot) {
    const char* r = t.grammarResults[slot];
    if (std::strcmp(r, "NO") == 0) return "";
    std::string out(100, '?');
    const auto sLength = std::strlen(s);
    const auto rLength = std::strlen(r);
    if (std::strcmp(s, "#") != 0) out.replace(0, std::min<std::size_t>(sLength, 100), s, std::min<std::size_t>(sLength, 100));
    out.resize(std::min<std::size_t>(std::max(sLength, rLength), 100));
    for (std::size_t i = 0; i < rLength && i < out.size(); ++i)
        if (r[i] != '$' && r[i] != '*' && r[i] != '.') out[i] = r[i];
    return out;
}

// A leading "+" puts the rest of the template before the base, "-" puts it after, and neither
// expands placeholders. Otherwise a leading "@" starts with the base, and without it the base is
// not used at all. With base "b" and word "w", "@ <{WORD}>" gives "b {w}". Inserted text is not
// scanned again.
std::string ResultTranslation(const AffixEntryTemplate& t, const std::string& base, const std::string& word,
                              const std::string& stem) {
    const char* p = t.translationTemplate;
    if (*p == '+') return std::string(p + 1) + base;
    if (*p == '-') return base + (p + 1);
    std::string out;
    if (*p == '@') {
        out = base;
        ++p;
    }
    while (*p != '\0') {
        if (std::strncmp(p, "<{WORD}>", 8) == 0) {
            out += "{" + word + "}";
            p += 8;
        } else if (std::strncmp(p, "<{STEM}>", 8) == 0) {
            out += "{" + stem + "}";
            p += 8;
        } else {
            out += *p++;
        }
    }
    return out;
}

// Here an "@" is replaced wherever it stands, so "x@y" with base "B" gives "xBy". An empty
// template gives an empty text, which DeriveFinePOS takes as "keep the copied rules".
std::string ResultCaseFrameRules(const AffixEntryTemplate& t, const std::string& base) {
    std::string out;
    for (const char* p = t.caseFrameTemplate; *p != '\0'; ++p) {
        if (*p == '@') out += base;
        else out += *p;
    }
    return out;
}

int ResultConjugationClass(const AffixEntryTemplate& t, int base) { return t.conjugationClass != 0 ? t.conjugationClass : base; }

// The amount either replaces the base or is added to it. A sum is held within 16 bits: 32000 +
// 1000 gives 32767 instead of wrapping to a negative weight.
std::int16_t ResultWeight(const AffixEntryTemplate& t, std::int16_t base) {
    if (t.weightSet == 0) return base;
    if (t.weightRelative == 0) return t.weightAmount;
    int sum = static_cast<int>(base) + t.weightAmount;
    if (sum < -32768) sum = -32768;
    if (sum > 32767) sum = 32767;
    return static_cast<std::int16_t>(sum);
}

// A first category of "*" copies the given slots. Otherwise slot 0 gets the template's atoms, no
// words, and flag bits taken from the given slot, while its remaining bits come from out itself.
// For that reason out must be initialised before the call.
void ResultSemanticSlots(const AffixEntryTemplate& t, SemanticSlot (&out)[3], const SemanticSlot (&given)[3]) {
    if (t.categoryNamesA[0] != nullptr && std::strcmp(t.categoryNamesA[0], "*") == 0) {
        for (int i = 0; i < 3; ++i) out[i] = given[i];
        return;
    }
    const SemanticSlot built = BuildCategorySlot(SemanticSlot{}, t.categoryNamesA, nullptr);
    const auto keep0 = static_cast<std::uint8_t>(out[0].flags & ~SemanticSlot::kFlagBits);
    out[0] = built;
    out[0].flags = static_cast<std::uint8_t>(keep0 | (given[0].flags & SemanticSlot::kFlagBits));
    std::memset(out[0].words, 0, sizeof out[0].words);
    for (int i = 1; i < 3; ++i) out[i].Clear(), out[i].flags &= static_cast<std::uint8_t>(~SemanticSlot::kFlagBits);
}

}  // namespace affix_template

// Replaces the atoms and keeps the rest of slot as it was. A list may be null and ends at a null
// or empty name or after ten names; the second list continues where the first stopped. Names
// beyond kAtomCount are dropped, and places not filled stay 0.
SemanticSlot BuildCategorySlot(const SemanticSlot& slot, const char* const* names, const char* const* secondNames) {
    SemanticSlot result = slot;
    std::memset(result.atoms, 0, sizeof result.atoms);
    int count = 0;
    auto add = [&](const char* const* list) {
        for (int i = 0; list != nullptr && i < 10 && list[i] != nullptr && list[i][0] != '\0'; ++i)
            if (count < SemanticSlot::kAtomCount)
                result.atoms[count++] = static_cast<std::int16_t>(SemanticAtomCode(list[i]));
    };
    add(names);
    add(secondNames);
    return result;
}

// Steps through the prefix table and then the suffix table as one row. Start with cursor 0 and
// pass it back unchanged to get the next analysis. The end is marked by an empty rewritten, not by
// cursor, which can also reach the total after a match on the last rule; entryTemplate is then
// left as it was.
void NextAffixAnalysis(int& cursor, const char* word, std::string& rewritten, const AffixEntryTemplate*& entryTemplate) {
    using namespace morphology_data;
    const int total = kPrefixAffixRulesCount + kSuffixAffixRulesCount;
    auto ruleAt = [&](int i) -> const AffixRule& {
        return i < kPrefixAffixRulesCount ? kPrefixAffixRules[i] : kSuffixAffixRules[i - kPrefixAffixRulesCount];
    };
    rewritten.clear();
    for (; cursor < total; ++cursor) {
        if (!affix_rule::Rewrite(ruleAt(cursor), word, rewritten)) continue;
        entryTemplate = ruleAt(cursor).entryTemplate;
        // A rule with groupStart 0 continues the group before it, so the rest of the group is
        // skipped and one group gives at most one analysis.
        ++cursor;
        while (cursor < total && ruleAt(cursor).groupStart == 0) ++cursor;
        return;
    }
    cursor = total;
}

namespace {

class AffixRuleIteratorRep : public ForwardIteratorRep_<RuleApplicationResult<Entry_EX>> {
public:
    AffixRuleIteratorRep(std::string text, const AffixRule* rules, int count, SharedDerivationMemo memo)
        : text_(std::move(text)), rules_(rules), ruleCount_(count), memo_(std::move(memo)),
          stopped_(std::make_shared<bool>(false)) {}

    ForwardIteratorRep_* Clone() const override { return new AffixRuleIteratorRep(*this); }
    RuleApplicationResult<Entry_EX> Current() const override;
    void Next() override { Advance(); }
    bool IsSame(const ForwardIteratorRep_& other) const override {
        auto* same = dynamic_cast<const AffixRuleIteratorRep*>(&other);
        // Compares positions alone, not texts or tables, so it is meaningful between iterators
        // from the same Apply.
        return same != nullptr && same->index_ == index_;
    }
    bool AtEnd() const override { return index_ > ruleCount_; }

protected:
    void Advance();

    std::string text_;
    std::string rewritten_;
    const AffixRule* rules_;
    int ruleCount_;
    // 0 stands for the unchanged text, n for the rule at position n - 1, and a value above
    // ruleCount_ for the end.
    int index_ = 0;
    SharedDerivationMemo memo_;
    // Shared with the notifying acceptors this iterator handed out, and with
    // the iterator's clones: an acceptor is cloned before it is told.
    std::shared_ptr<bool> stopped_;
};

// Stops its iterator once an entry of the unchanged text has been accepted.
class NotifyingEntryAcceptorRep final : public EntryAcceptor<Entry_EX>::EntryAcceptorRep_ {
public:
    explicit NotifyingEntryAcceptorRep(std::shared_ptr<bool> stopped) : stopped_(std::move(stopped)) {}
    bool Accept(Entry_EX&, Dictionary_EX&) override { return true; }
    // The clone gets the same flag, so it makes no difference which copy is told to finish.
    EntryAcceptorRep_* Clone() const override { return new NotifyingEntryAcceptorRep(stopped_); }
    void Finish() override { *stopped_ = true; }

private:
    std::shared_ptr<bool> stopped_;
};

// For a rule, the rewritten text is what is offered, while the acceptor gets the original text,
// the word to derive an entry for.
RuleApplicationResult<Entry_EX> AffixRuleIteratorRep::Current() const {
    if (index_ == 0)
        return MakeRuleApplicationResult(text_, EntryAcceptor<Entry_EX>(new NotifyingEntryAcceptorRep(stopped_)));
    return MakeRuleApplicationResult(
        rewritten_, EntryAcceptor<Entry_EX>(new AffixEntryAcceptorRep(text_, *rules_[index_ - 1].entryTemplate, memo_)));
}

void AffixRuleIteratorRep::Advance() {
    // The flag is read here, when moving on, so the caller has to deal with the current result
    // before calling Next.
    if (*stopped_) {
        index_ = ruleCount_ + 1;
        return;
    }
    if (index_ == 0) {
        index_ = 1;
    } else {
        // The current rule has matched, so the others in its group are alternatives that are no
        // longer wanted; move to the next group's start.
        ++index_;
        while (index_ <= ruleCount_ && rules_[index_ - 1].groupStart == 0) ++index_;
    }
    // Only the rules that may fit the word's edges are tried.
    for (index_ = affix_rule::NextCandidate(rules_, ruleCount_, index_ - 1, text_) + 1; index_ <= ruleCount_;
         index_ = affix_rule::NextCandidate(rules_, ruleCount_, index_, text_) + 1) {
        // index_ is one above the rule's position. The first search therefore starts from index_ -
        // 1, the rule itself, and the repeated one from index_, the rule after it. A rule that
        // fails does not end its group: the next one in the group may still match.
        if (affix_rule::Rewrite(rules_[index_ - 1], text_.c_str(), text_.size(), rewritten_)) return;
    }
    index_ = ruleCount_ + 1;
}

class FirstWordAffixRuleIteratorRep final : public AffixRuleIteratorRep {
public:
    FirstWordAffixRuleIteratorRep(const std::string& text, const AffixRule* rules, int count, SharedDerivationMemo memo)
        : AffixRuleIteratorRep(text, rules, count, std::move(memo)), wholeText_(text) {
        // NextWord moves the pointer it is given, so rest_ is what remains after the first word.
        // The check for a second word uses a pointer of its own.
        const char* cursor = wholeText_.c_str();
        firstWord_ = NextWord(cursor);
        rest_ = cursor;
        const char* more = cursor;
        hasSecondWord_ = !NextWord(more).empty();
    }
    ForwardIteratorRep_* Clone() const override { return new FirstWordAffixRuleIteratorRep(*this); }
    void Next() override {
        // Text of a single word gets no rules at all from this iterator; just the unchanged text
        // has been offered.
        if (!hasSecondWord_) {
            *stopped_ = true;
            index_ = ruleCount_ + 1;
            return;
        }
        // The rules must see the first word alone, both for its edge characters and for the
        // rewriting. The whole text is put back before Current runs, because the acceptor derives
        // the entry for all of it.
        text_ = firstWord_;
        Advance();
        text_ = wholeText_;
        // With a rule that drops a final "s", "looks up" is offered as "look" followed by the
        // rest. At the end there is no rewritten word to extend.
        if (!AtEnd()) rewritten_ += rest_;
    }

private:
    std::string wholeText_;
    std::string firstWord_;
    std::string rest_;
    bool hasSecondWord_ = false;
};

}  // namespace

// A null memo is replaced by a new one, so the acceptors can use memo_ unchecked. Rule sets given
// the same memo share what has already been derived. The rule array is not copied and has to
// outlive the set.
Affix_EX_RewriterRuleSetRep::Affix_EX_RewriterRuleSetRep(const AffixRule* rules, int count, SharedDerivationMemo memo)
    : rules_(rules), count_(count), memo_(memo ? std::move(memo) : std::make_shared<DerivationMemo>()) {}

RuleSet<Entry_EX> Affix_EX_RewriterRuleSetRep::MakePrefixRules(SharedDerivationMemo memo) {
    return RuleSet<Entry_EX>(new Affix_EX_RewriterRuleSetRep(morphology_data::kPrefixAffixRules,
                                                             morphology_data::kPrefixAffixRulesCount, std::move(memo)));
}

RuleSet<Entry_EX> Affix_EX_RewriterRuleSetRep::MakeSuffixRules(SharedDerivationMemo memo) {
    return RuleSet<Entry_EX>(new Affix_EX_RewriterRuleSetRep(morphology_data::kSuffixAffixRules,
                                                             morphology_data::kSuffixAffixRulesCount, std::move(memo)));
}

RuleSet<Entry_EX> FirstWordAffix_EX_RewriterRuleSetRep::MakeRules(SharedDerivationMemo memo) {
    return RuleSet<Entry_EX>(new FirstWordAffix_EX_RewriterRuleSetRep(
        morphology_data::kFirstWordAffixRules, morphology_data::kFirstWordAffixRulesCount, std::move(memo)));
}

ForwardIterator<RuleApplicationResult<Entry_EX>> Affix_EX_RewriterRuleSetRep::Apply(const char* text,
                                                                                  MaybeAnyLongerCallback*) {
    // The callback is not used. The iterator copies the text, so the caller's buffer may go once
    // this returns.
    return ForwardIterator<RuleApplicationResult<Entry_EX>>(new AffixRuleIteratorRep(text, rules_, count_, memo_));
}

ForwardIterator<RuleApplicationResult<Entry_EX>> FirstWordAffix_EX_RewriterRuleSetRep::Apply(const char* text,
                                                                                           MaybeAnyLongerCallback*) {
    return ForwardIterator<RuleApplicationResult<Entry_EX>>(
        new FirstWordAffixRuleIteratorRep(text, rules_, count_, memo_));
}

// On entry, entry is the stem's; on success it is replaced by the derived entry for word_, and on
// failure it is left alone. Stems under three characters and entries from a user dictionary are
// turned down before anything is created.
bool AffixEntryAcceptorRep::Accept(Entry_EX& entry, Dictionary_EX& temporaryDictionary) {
    const std::string stem = entry.KeyText();
    if (IsUserDictionaryNumber(entry.GetDictionary().DictionaryNumber()) || stem.size() < 3) return false;
    Entry_EX derived = FindOrAddTemporaryEntry(temporaryDictionary, word_);
    bool any = false;
    for (auto fps = entry.FinePOSes(); !fps.AtEnd(); fps.Next()) {
        const FinePOS_EX base = fps.Current();
        // Deriving the same reading again would pile up copies in the
        // temporary entry on every look-up of the word.
        if (const bool* done = memo_->Find(entry, base.Id(), source_, word_)) {
            // A reading derived earlier still counts as success, so a repeated look-up accepts the
            // word again without adding to the temporary entry.
            any = any || *done;
            continue;
        }
        const bool succeeded = DeriveFinePOS(derived, base, stem);
        // Failures are recorded as well, which saves trying the same reading again.
        memo_->Record(entry, base.Id(), source_, word_, succeeded);
        any = any || succeeded;
    }
    if (any) entry = derived;
    return any;
}

// The checks that can refuse come before CopyFinePOSInto, so a refusal adds no half-built reading
// to derived. A new condition belongs above that call too.
bool AffixEntryAcceptorRep::DeriveFinePOS(const Entry_EX& derived, const FinePOS_EX& base, const std::string& stem) {
    using namespace affix_template;
    const int posCode = base.POSCode();
    if (posCode != SourcePOSCode(template_)) return false;
    // A capitalised word is not derived from a stem in lower case: "Walker" is refused for the
    // stem "walk".
    if (IsUpper(word_[0]) && !IsUpper(stem[0])) return false;
    GrammarCodeFields codes;
    base.GrammarCodes(codes);
    // Starts zeroed, and the copy below leaves the last byte alone, so a code that is cut short
    // still ends in a null.
    GrammarCodeFields results = {};
    for (int k = 0; k < 3; ++k) {
        // Conditions are tested on the code with its defaults filled in, and the result is built
        // from that same text.
        const auto filled = FeatureText::FillDefaults(codes[k], k, posCode);
        if (!GrammarConditionHolds(template_, filled.text.c_str(), k)) return false;
        const auto code = ResultGrammarCode(template_, filled.text.c_str(), k);
        std::strncpy(results[k], code.c_str(), kGrammarCodeFieldSize - 1);
    }
    const std::int16_t weight = ResultWeight(template_, base.FinePOSWeight());
    FinePOS_EX copy = CopyFinePOSInto(derived, base);
    EntryRep_EX* rep = copy.EntryRep();
    rep->SetPriority(copy.Id(), 0);
    for (const Paraphrase_EX& p : ParaphrasesInCopyOrder(base)) {
        SemanticSlot slots[3];
        // The first category list has precedence. Failing that, a non-empty second list selects
        // the atoms of the third list followed by its own. With neither, the base paraphrase's
        // slots are taken over. The two built cases set different flag bits, 3 and 5.
        if (template_.categoryNamesA[0] != nullptr) {
            slots[0] = BuildCategorySlot(SemanticSlot{}, template_.categoryNamesA, nullptr);
            slots[0].flags = static_cast<std::uint8_t>((slots[0].flags & ~SemanticSlot::kFlagBits) | 3);
        } else if (template_.categoryNamesB[0] != nullptr) {
            slots[0] = BuildCategorySlot(SemanticSlot{}, template_.categoryNamesC, template_.categoryNamesB);
            slots[0].flags = static_cast<std::uint8_t>((slots[0].flags & ~SemanticSlot::kFlagBits) | 5);
        } else {
            p.SemanticSlots(slots);
        }
        const std::string caseFrame = ResultCaseFrameRules(template_, p.CaseFrameRules());
        const std::string translation = ResultTranslation(template_, p.StoredTranslation(), word_, stem);
        const int conjugation = ResultConjugationClass(template_, p.ConjugationClass());
        Paraphrase_EX np = CopyParaphraseInto(copy, p);
        EntryRep_EX* prep = np.EntryRep();
        rep->SetPOSCode(copy.Id(), ResultPOSCode(template_));
        prep->SetStoredTranslation(np.Id(), translation);
        // An empty result leaves the rules that came with the copied paraphrase.
        if (!caseFrame.empty()) prep->SetCaseFrameRules(np.Id(), caseFrame);
        prep->SetConjugationClass(np.Id(), conjugation);
        rep->SetGrammarCodes(copy.Id(), results);
        prep->SetSemanticSlots(np.Id(), slots);
        rep->SetFinePOSWeight(copy.Id(), weight);
    }
    return true;
}

}  // namespace mv
