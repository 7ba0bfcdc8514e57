#pragma once
// The last rule set of every rewriting dictionary: an entry is kept only when
// its headword matches the text's letter case. A capital in the text may
// stand for a lower-case headword letter, never the reverse.

#include "engine/dictionary/entry_acceptor.h"

namespace mv {

// Same length; bytes equal, or a text capital against its lower-case letter.
bool CaseMatches(const char* text, const char* headword);

class CaseMatchingAcceptor_EXRep final : public EntryAcceptor<Entry_EX>::EntryAcceptorRep_ {
public:
    explicit CaseMatchingAcceptor_EXRep(const char* word);
    bool Accept(Entry_EX& entry, Dictionary_EX& temporaryDictionary) override;
    EntryAcceptorRep_* Clone() const override { return new CaseMatchingAcceptor_EXRep(*this); }
    void Finish() override {}

private:
    char word_[256];
};

class CaseMatchingAcceptor_EX_RewriterRuleSetRep final : public RuleSet<Entry_EX>::RuleSetRep_ {
public:
    static RuleSet<Entry_EX> MakeRuleSet() { return RuleSet<Entry_EX>(new CaseMatchingAcceptor_EX_RewriterRuleSetRep); }
    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text, MaybeAnyLongerCallback* callback) override;
    RuleSetRep_* Clone() const override { return new CaseMatchingAcceptor_EX_RewriterRuleSetRep; }
};

}  // namespace mv
