#pragma once
// An ordered stack of member dictionaries that answers as one read-only
// dictionary: look-ups run through the members one at a time, in order, and
// only as far as the caller reads.

#include <memory>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/word_list_lookups.h"

namespace mv {

class CompositeDictionaryRep_EX final : public DictionaryRep_EX {
public:
    explicit CompositeDictionaryRep_EX(std::vector<Dictionary_EX> members) : members_(std::move(members)) {}

    std::uint16_t DictionaryNumber() override { Refuse(); }
    void SetDictionaryNumber(std::uint16_t) override { Refuse(); }
    DomainSet SubjectDomains() override;
    void SetSubjectDomains(const DomainSet&) override { Refuse(); }
    ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) override;
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string&) override { return ForwardIterator<Entry_EX>(); }
    DictionaryInterface_* GetInterfaceByName(const std::string& name) override;
    bool IsModifiable() override { return false; }
    BidirectionalIterator<Entry_EX> AllEntries() override { Refuse(); }
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override { Refuse(); }
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX&) override { Refuse(); }
    Entry_EX AddEntry(const std::string&) override { Refuse(); }
    void RemoveEntry(const Entry_EX&) override { Refuse(); }

    const std::vector<Dictionary_EX>& Members() const { return members_; }

private:
    [[noreturn]] void Refuse();
    // One member's answer is passed on; several members get a list of ours
    // that judges words through the composite's own look-up.
    template <class Interface, class ListLookup>
    DictionaryInterface_* WordList(const std::string& name, std::unique_ptr<ListLookup>& slot);

    std::vector<Dictionary_EX> members_;
    std::unique_ptr<GrammaticalFormWordsInterface_Lookup> grammaticalForms_;
    std::unique_ptr<LowerCaseWordsInterface_Lookup> lowerCase_;
    std::unique_ptr<CannotBeginSentInterface_Lookup> cannotBegin_;
    std::unique_ptr<CannotEndSentInterface_Lookup> cannotEnd_;
    std::unique_ptr<CannotBeginAndEndSentInterface_Lookup> cannotBeginAndEnd_;
    std::unique_ptr<CanUseUpPeriodInterface_Lookup> canUseUpPeriod_;
    std::unique_ptr<SingleWordsWithPeriodsInterface_Lookup> singleWordsWithPeriods_;
};

}  // namespace mv
