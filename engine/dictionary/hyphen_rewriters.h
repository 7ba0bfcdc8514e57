#pragma once
// Rule sets for hyphenated words and for the punctuation pseudo-words of
// token preparation, and the copying of readings and translations into a
// temporary entry that every deriving filter uses.

#include <string>
#include <vector>

#include "engine/dictionary/entry_acceptor.h"

namespace mv {

// "e-mail" is looked up as written, as "email" and as "e mail".
class HyphenRewriter_EX_RewriterRuleSetRep final : public RuleSet<Entry_EX>::RuleSetRep_ {
public:
    static RuleSet<Entry_EX> MakeRuleSet() { return RuleSet<Entry_EX>(new HyphenRewriter_EX_RewriterRuleSetRep); }
    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text, MaybeAnyLongerCallback* callback) override;
    RuleSetRep_* Clone() const override { return new HyphenRewriter_EX_RewriterRuleSetRep; }
};

// For user dictionaries, whose headwords hold the characters a user typed.
class ZXJRewriter_EX_RewriterRuleSetRep final : public RuleSet<Entry_EX>::RuleSetRep_ {
public:
    static RuleSet<Entry_EX> MakeRuleSet() { return RuleSet<Entry_EX>(new ZXJRewriter_EX_RewriterRuleSetRep); }
    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text, MaybeAnyLongerCallback* callback) override;
    RuleSetRep_* Clone() const override { return new ZXJRewriter_EX_RewriterRuleSetRep; }
};

std::string ReplaceHyphenPseudoWords(const std::string& text);
std::string ReplaceZXJPseudoWords(const std::string& text);

// A result holding the text (cut to 255 bytes) with a trivial acceptor.
RuleApplicationResult<Entry_EX> MakeRuleApplicationResult(const std::string& text,
                                                          EntryAcceptor<Entry_EX> acceptor);

// A new reading of the destination with the source's attributes (not the
// base-form link, not CannotBeginAndEndSentence).
FinePOS_EX CopyFinePOSInto(const Entry_EX& destination, const FinePOS_EX& source);
// A new translation of the destination reading with the source's attributes
// and learned weight.
Paraphrase_EX CopyParaphraseInto(const FinePOS_EX& destination, const Paraphrase_EX& source);
// The source's translations, last first: a temporary reading keeps its newest
// translation first, so copying them in this order keeps the source's order
// (the usual translation stays first).
std::vector<Paraphrase_EX> ParaphrasesInCopyOrder(const FinePOS_EX& source);

}  // namespace mv
