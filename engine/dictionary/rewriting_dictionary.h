#pragma once
// A dictionary that answers for word forms its wrapped dictionary does not
// list: each look-up text is run through an ordered list of rule sets
// (affixes, hyphens, spelling variants, letter case, pseudo-words), every
// combination of candidates is looked up depth-first, and the entries that
// every filter on the path accepts are delivered. Derived entries are made
// in a temporary dictionary of its own. While it keeps an entry-source map,
// every derived entry it delivers is recorded with the entry it came from.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dictionary/derivation_memo.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/entry_acceptor.h"
#include "engine/dictionary/entry_source_map.h"
#include "engine/dictionary/word_list_lookups.h"

namespace mv {

// The rule sets for the dictionary's number, in the order they apply.
std::vector<RuleSet<Entry_EX>> RewriteRuleSetsForDictionary(const Dictionary_EX& dictionary,
                                                           SharedDerivationMemo memo = nullptr);

class RewritingDictionary_EX_Rep final : public DictionaryRep_EX {
public:
    RewritingDictionary_EX_Rep(Dictionary_EX wrapped, std::vector<RuleSet<Entry_EX>> ruleSets);

    std::uint16_t DictionaryNumber() override { return wrapped_.DictionaryNumber(); }
    void SetDictionaryNumber(std::uint16_t) override { Refuse(); }
    DomainSet SubjectDomains() override { return wrapped_->SubjectDomains(); }
    void SetSubjectDomains(const DomainSet&) override { Refuse(); }
    ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) override;
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string&) override { Refuse(); }
    DictionaryInterface_* GetInterfaceByName(const std::string& name) override;
    bool IsModifiable() override { return false; }
    BidirectionalIterator<Entry_EX> AllEntries() override { Refuse(); }
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override { Refuse(); }
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX&) override { Refuse(); }
    Entry_EX AddEntry(const std::string&) override { Refuse(); }
    void RemoveEntry(const Entry_EX&) override { Refuse(); }

    const Dictionary_EX& Wrapped() const { return wrapped_; }
    const Dictionary_EX& Temporary() const { return temporary_; }
    std::size_t RuleSetCount() const { return ruleSets_->size(); }

    // Gives the dictionary an empty map unless it has one already.
    void KeepEntrySources();
    // Forgets every recorded pair; look-ups record nothing from now on.
    void DropEntrySources() { sources_.reset(); }
    // Null while no map is kept.
    const EntrySourceMap* EntrySources() const { return sources_.get(); }

private:
    // The complete answer to one look-up text.
    struct Answer {
        std::vector<Entry_EX> entries;
        bool maybeAnyLonger = false;
    };
    // Past this many texts the remembered answers are forgotten.
    static constexpr std::size_t kRememberedTexts = 32768;

    [[noreturn]] void Refuse();

    Dictionary_EX wrapped_;
    Dictionary_EX temporary_;
    // Never copied after construction: every look-up, on any thread, applies
    // these same rule sets, which keep no state of their own between uses.
    std::shared_ptr<const std::vector<RuleSet<Entry_EX>>> ruleSets_;
    std::unique_ptr<LowerCaseWordsInterface_Lookup> lowerCase_;
    std::unique_ptr<CannotBeginSentInterface_Lookup> cannotBegin_;
    std::unique_ptr<CannotEndSentInterface_Lookup> cannotEnd_;
    std::unique_ptr<CanUseUpPeriodInterface_Lookup> canUseUpPeriod_;
    std::unique_ptr<SingleWordsWithPeriodsInterface_Lookup> singleWordsWithPeriods_;
    // Shared with the look-ups made while it was kept, so that dropping it
    // leaves no look-up writing into a freed map. Last, so that its entries
    // go before the dictionaries they belong to.
    std::shared_ptr<EntrySourceMap> sources_;
    // Over a dictionary that cannot change, the same text always gets the
    // same answer (derived entries are made once), so answers are kept.
    bool remember_ = false;
    std::mutex answersLock_;
    std::unordered_map<std::string, Answer> answers_;
};

}  // namespace mv
