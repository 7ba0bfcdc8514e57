#pragma once
// An ordered stack of member dictionaries that answers as one read-only
// dictionary: look-ups run through the members one at a time, in order, and
// only as far as the caller reads. The rewriting composite's members are all
// rewriting dictionaries, and it can tell where their derived entries came
// from.

#include <memory>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/word_list_lookups.h"

namespace mv {

class CompositeDictionaryRep_EX : public DictionaryRep_EX {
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

protected:
    [[noreturn]] void Refuse();

private:
    // No member's answer is null and one member's answer is passed on, both
    // asked again next time; from two members on, a list of ours judges words
    // through the composite's own look-up, and is kept.
    template <class ListLookup>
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

class RewritingDictionary_EX_Rep;

class RewritingCompositeDictionaryRep_XX final : public CompositeDictionaryRep_EX {
public:
    // Every member must be a rewriting dictionary. Tracking starts off.
    explicit RewritingCompositeDictionaryRep_XX(std::vector<Dictionary_EX> rewritingMembers);

    // On gives each member a map unless it has one; off drops every map, so
    // turning it on again starts from nothing.
    void SetEntrySourceTracking(bool on);
    bool EntrySourceTracking() const { return tracking_; }
    // The wrapped-dictionary entry the entry came from: itself when it is
    // one. Throws NotSupportedOnDictionary when no member made the entry or
    // none recorded it (it was delivered while tracking was off).
    Entry_EX FindSourceEntry(const Entry_EX& entry);

private:
    RewritingDictionary_EX_Rep& Member(std::size_t index) const;

    bool tracking_ = false;
};

}  // namespace mv
