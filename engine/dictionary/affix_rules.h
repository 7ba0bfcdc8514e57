#pragma once
// Affix rules: a word that is a known word with a prefix or suffix is looked
// up as its base word, and each base reading found becomes a derived reading
// of the affixed word in the temporary dictionary (same or rule-given part of
// speech, adjusted grammar codes, the affix's meaning around the
// translation, a lowered weight).

#include <string>
#include <string_view>

#include "engine/dictionary/derivation_memo.h"
#include "engine/dictionary/entry_acceptor.h"
#include "engine/dictionary/morphology_tables_data.h"
#include "engine/dictionary/semantic_slot.h"

namespace mv {

namespace affix_rule {
// The base word for the word under the rule, or false.
bool Rewrite(const AffixRule& rule, const char* word, std::string& rewritten);
// The same for a word of known length (the rule tables' own rules only).
bool Rewrite(const AffixRule& rule, const char* word, std::size_t length, std::string& rewritten);
// The first rule at or after position `from` that is not stand-alone and may
// rewrite the word (its edge characters fit); count when there is none.
int NextCandidate(const AffixRule* rules, int count, int from, std::string_view word);
}  // namespace affix_rule

namespace affix_template {
bool IsStandalone(const AffixEntryTemplate& t);
// Part-of-speech codes of the names (a final apostrophe dropped); -1 when unknown.
int SourcePOSCode(const AffixEntryTemplate& t);
int ResultPOSCode(const AffixEntryTemplate& t);
bool ResultPOSIsMarked(const AffixEntryTemplate& t);
bool GrammarConditionHolds(const AffixEntryTemplate& t, const char* code, int slot);
std::string ResultGrammarCode(const AffixEntryTemplate& t, const char* code, int slot);
std::string ResultTranslation(const AffixEntryTemplate& t, const std::string& base, const std::string& word,
                              const std::string& stem);
std::string ResultCaseFrameRules(const AffixEntryTemplate& t, const std::string& base);
int ResultConjugationClass(const AffixEntryTemplate& t, int base);
std::int16_t ResultWeight(const AffixEntryTemplate& t, std::int16_t base);
void ResultSemanticSlots(const AffixEntryTemplate& t, SemanticSlot (&out)[3], const SemanticSlot (&given)[3]);
}  // namespace affix_template

// Atom codes of the names, in order, into the slot (literal words kept).
SemanticSlot BuildCategorySlot(const SemanticSlot& slot, const char* const* names, const char* const* secondNames);

// Prefix rules are numbered 0-209, suffix rules 210-264. From the cursor on,
// the first matching rule's base word and template; the cursor moves past
// its group. At the end rewritten is empty and the cursor 265.
void NextAffixAnalysis(int& cursor, const char* word, std::string& rewritten, const AffixEntryTemplate*& entryTemplate);

class Affix_EX_RewriterRuleSetRep : public RuleSet<Entry_EX>::RuleSetRep_ {
public:
    Affix_EX_RewriterRuleSetRep(const AffixRule* rules, int count, SharedDerivationMemo memo);
    static RuleSet<Entry_EX> MakePrefixRules(SharedDerivationMemo memo = nullptr);
    static RuleSet<Entry_EX> MakeSuffixRules(SharedDerivationMemo memo = nullptr);
    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text, MaybeAnyLongerCallback* callback) override;
    RuleSetRep_* Clone() const override { return new Affix_EX_RewriterRuleSetRep(*this); }

protected:
    const AffixRule* rules_;
    int count_;
    SharedDerivationMemo memo_;
};

// The plural rules applied to the first word of a text of several words.
class FirstWordAffix_EX_RewriterRuleSetRep final : public Affix_EX_RewriterRuleSetRep {
public:
    using Affix_EX_RewriterRuleSetRep::Affix_EX_RewriterRuleSetRep;
    static RuleSet<Entry_EX> MakeRules(SharedDerivationMemo memo = nullptr);
    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text, MaybeAnyLongerCallback* callback) override;
    RuleSetRep_* Clone() const override { return new FirstWordAffix_EX_RewriterRuleSetRep(*this); }
};

// Derives readings of the affixed word from the base entry's readings.
class AffixEntryAcceptorRep final : public EntryAcceptor<Entry_EX>::EntryAcceptorRep_ {
public:
    AffixEntryAcceptorRep(std::string word, const AffixEntryTemplate& entryTemplate, SharedDerivationMemo memo)
        : word_(std::move(word)), template_(entryTemplate), source_(&entryTemplate), memo_(std::move(memo)) {}
    bool Accept(Entry_EX& entry, Dictionary_EX& temporaryDictionary) override;
    EntryAcceptorRep_* Clone() const override { return new AffixEntryAcceptorRep(*this); }
    void Finish() override {}

private:
    bool DeriveFinePOS(const Entry_EX& derived, const FinePOS_EX& base, const std::string& stem);

    std::string word_;
    AffixEntryTemplate template_;
    const AffixEntryTemplate* source_;  // the table's record: tells rules apart
    SharedDerivationMemo memo_;
};

}  // namespace mv
