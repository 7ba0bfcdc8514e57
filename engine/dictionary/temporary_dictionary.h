#pragma once
// The temporary dictionary: the engine's one fully modifiable dictionary,
// held in memory and never written anywhere. It keeps the entries the engine
// makes up while it works (readings of unknown words and special tokens,
// rewritten forms, entries built for inflection questions).
//
// An inflected form is a fine POS that names another fine POS (possibly of
// another entry of the same dictionary) as its base form; it reads the
// paraphrases and domain tags of its base form and cannot change them.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/domain_set.h"
#include "engine/dictionary/semantic_slot.h"
#include "engine/dictionary/temporary_learning_interface.h"

namespace mv {

// A change asked of an inflected form that only its base form may take.
class CannotSetThatOnCF {};

class EntryRep_EX_Temporary;

struct TemporaryFinePOSRecord;

struct TemporaryParaphraseRecord {
    TemporaryFinePOSRecord* owner = nullptr;
    ParaphraseId id = 0;
    TemporaryParaphraseRecord* next = nullptr;
    std::string storedTranslation;
    std::int32_t translationKey = 0;
    SemanticSlot slots[3] = {};
    std::optional<DomainSet> domains;
    std::int16_t weight = 0;
    std::string caseFrameRules;
    // Bits 0-9 the conjugation class, bits 10-12 the usage condition; both
    // read back sign-extended.
    std::uint32_t classAndCondition = 0;
    bool domainOnly = false;
};

struct TemporaryFinePOSRecord {
    EntryRep_EX_Temporary* owner = nullptr;
    FinePOSId id = 0;
    // Itself for a base form. A base form heads the chain of its inflected
    // forms, linked through nextForm.
    TemporaryFinePOSRecord* baseForm = this;
    TemporaryFinePOSRecord* nextForm = nullptr;
    TemporaryFinePOSRecord* nextFinePOS = nullptr;
    std::int16_t weight = 0;
    char grammarCodes[kGrammarCodeCount][kGrammarCodeFieldSize] = {};
    std::int16_t posCode = 0;
    std::uint8_t flagsA = 0;
    std::uint8_t priority = 0;  // 4 bits, read back sign-extended
    std::uint8_t flagsB = 0;
    std::vector<DomainTag> domainTags;
    TemporaryParaphraseRecord* paraphrases = nullptr;  // newest first

    bool IsBaseForm() const { return baseForm == this; }
};

class DictionaryRep_EX_Temporary final : public DictionaryRep_EX {
public:
    static constexpr std::uint16_t kDefaultNumber = 30001;

    DictionaryRep_EX_Temporary() : self_(std::make_shared<DictionaryRep_EX_Temporary*>(this)) {}
    ~DictionaryRep_EX_Temporary() override;
    DictionaryRep_EX_Temporary(const DictionaryRep_EX_Temporary&) = delete;
    DictionaryRep_EX_Temporary& operator=(const DictionaryRep_EX_Temporary&) = delete;

    std::uint16_t DictionaryNumber() override { return number_; }
    void SetDictionaryNumber(std::uint16_t number) override { number_ = number; }
    DomainSet SubjectDomains() override { return domains_; }
    void SetSubjectDomains(const DomainSet& domains) override { domains_ = domains; }
    // Headwords match without ASCII case; the callback always hears that
    // longer headwords may exist.
    ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) override;
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string& prefix) override;
    // Only the learning interface, made on the first request.
    DictionaryInterface_* GetInterfaceByName(const std::string& name) override;
    bool IsModifiable() override { return true; }
    BidirectionalIterator<Entry_EX> AllEntries() override;
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override;
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX& entry) override;
    // Always a new entry, after those whose headword compares equal.
    Entry_EX AddEntry(const std::string& headword) override;
    void RemoveEntry(const Entry_EX& entry) override;

    // Null until the learning interface is first asked for.
    TempDict_EX_DictionaryLearningInterface* ExistingLearningInterface() const { return learning_.get(); }

    struct HeadwordOrder {
        using is_transparent = void;
        bool operator()(const Entry_EX& a, const Entry_EX& b) const;
        bool operator()(const Entry_EX& a, const char* b) const;
        bool operator()(const char* a, const Entry_EX& b) const;
    };
    using Entries = std::multiset<Entry_EX, HeadwordOrder>;

private:
    // The entry of ours that is that very representation.
    Entries::iterator Find(const Entry_EX& entry);

    // Shared with the entries; cleared when the dictionary goes, so that an
    // entry that outlives it knows.
    std::shared_ptr<DictionaryRep_EX_Temporary*> self_;
    std::uint16_t number_ = kDefaultNumber;
    DomainSet domains_;
    Entries entries_;
    // Where the last look-up landed: the insertion hint of the next AddEntry.
    Entries::iterator lastLookup_ = entries_.end();
    std::unique_ptr<TempDict_EX_DictionaryLearningInterface> learning_;
};

class EntryRep_EX_Temporary final : public EntryRep_EX {
public:
    EntryRep_EX_Temporary(std::shared_ptr<DictionaryRep_EX_Temporary* const> dictionary, std::string headword);
    ~EntryRep_EX_Temporary() override;
    EntryRep_EX_Temporary(const EntryRep_EX_Temporary&) = delete;
    EntryRep_EX_Temporary& operator=(const EntryRep_EX_Temporary&) = delete;

    // Throws std::logic_error once the dictionary is gone.
    Dictionary_EX GetDictionary() override;
    int KeyLength() override { return static_cast<int>(headword_.size()); }
    void CopyKey(char* buffer, int size) override;
    const char* KeyPointer() override { return headword_.c_str(); }
    bool IsSameEntry(EntryRep_LangPair_<Entry_EX>* other) override { return other == this; }

    ForwardIterator<FinePOS_EX> FinePOSes() override;
    FinePOS_EX AddFinePOS() override;
    void RemoveFinePOS(const FinePOS_EX& finePOS) override;
    FinePOS_EX BaseForm(FinePOSId fp) override;
    void SetBaseForm(FinePOSId fp, const FinePOS_EX& base) override;
    ForwardIterator<FinePOS_EX> InflectedForms(FinePOSId fp) override;
    int POSCode(FinePOSId fp) override;
    void SetPOSCode(FinePOSId fp, int code) override;
    bool FinePOSFlagA(FinePOSId fp) override;
    void SetFinePOSFlagA(FinePOSId fp, bool value) override;
    bool FinePOSFlagB(FinePOSId fp) override;
    void SetFinePOSFlagB(FinePOSId fp, bool value) override;
    int Priority(FinePOSId fp) override;
    void SetPriority(FinePOSId fp, int priority) override;
    bool ParaphraseDomainOnly(ParaphraseId pp) override;
    bool FinePOSDomainOnly(FinePOSId fp) override;
    void SetParaphraseDomainOnly(ParaphraseId pp, bool value) override;
    void SetFinePOSDomainOnly(FinePOSId fp, bool value) override;
    bool IsHiddenForm(FinePOSId fp) override;
    void SetHiddenForm(FinePOSId fp, bool value) override;
    bool CannotBeginSentence(FinePOSId fp) override;
    void SetCannotBeginSentence(FinePOSId fp, bool value) override;
    bool CannotEndSentence(FinePOSId fp) override;
    void SetCannotEndSentence(FinePOSId fp, bool value) override;
    bool CannotBeginAndEndSentence(FinePOSId fp) override;
    void SetCannotBeginAndEndSentence(FinePOSId fp, bool value) override;
    std::int16_t ParaphraseWeight(ParaphraseId pp) override;
    std::int16_t FinePOSWeight(FinePOSId fp) override;
    void SetParaphraseWeight(ParaphraseId pp, std::int16_t weight) override;
    void SetFinePOSWeight(FinePOSId fp, std::int16_t weight) override;
    void GrammarCodes(GrammarCodeFields& out, FinePOSId fp) override;
    void SetGrammarCodes(FinePOSId fp, const GrammarCodeFields& codes) override;
    const char* GrammarCodesPointer(FinePOSId fp) override;
    int DomainTagCount(FinePOSId fp) override;
    std::vector<DomainTag> DomainTags(FinePOSId fp) override;
    void SetDomainTags(FinePOSId fp, const std::vector<DomainTag>& tags) override;
    ForwardIterator<Paraphrase_EX> Paraphrases(FinePOSId fp) override;
    Paraphrase_EX AddParaphrase(FinePOSId fp) override;
    void RemoveParaphrase(const Paraphrase_EX& paraphrase) override;
    FinePOS_EX FinePOSOfParaphrase(ParaphraseId pp) override;
    std::string Translation(ParaphraseId pp) override;
    void SetTranslation(ParaphraseId pp, const std::string& text) override;
    std::string StoredTranslation(ParaphraseId pp) override;
    void SetStoredTranslation(ParaphraseId pp, const std::string& text) override;
    int ConjugationClass(ParaphraseId pp) override;
    void SetConjugationClass(ParaphraseId pp, int conjugationClass) override;
    std::int32_t TranslationKey(ParaphraseId pp) override;
    void SetTranslationKey(ParaphraseId pp, std::int32_t key) override;
    void SemanticSlots(SemanticSlot (&out)[3], ParaphraseId pp) override;
    void SetSemanticSlots(ParaphraseId pp, const SemanticSlot (&slots)[3]) override;
    const SemanticSlot* SemanticSlotsPointer(ParaphraseId pp) override;
    DomainSet ParaphraseDomains(ParaphraseId pp) override;
    void SetParaphraseDomains(ParaphraseId pp, const DomainSet& domains) override;
    const DomainSet* ParaphraseDomainsPointer(ParaphraseId pp) override;
    std::string CaseFrameRules(ParaphraseId pp) override;
    void SetCaseFrameRules(ParaphraseId pp, const std::string& rules) override;
    int UsageCondition(ParaphraseId pp) override;
    void SetUsageCondition(ParaphraseId pp, int condition) override;

    // The records behind ids; an id this entry did not issue, or one whose
    // record is gone, throws std::out_of_range.
    TemporaryFinePOSRecord& FinePOSRecord(FinePOSId fp) const;
    TemporaryParaphraseRecord& ParaphraseRecord(ParaphraseId pp) const;

    static FinePOS_EX HandleOf(const TemporaryFinePOSRecord& record);
    static Paraphrase_EX HandleOf(const TemporaryParaphraseRecord& record);

private:
    TemporaryFinePOSRecord& BaseRecord(FinePOSId fp) const { return *FinePOSRecord(fp).baseForm; }
    // Inflected forms refuse changes of what they share with their base.
    TemporaryFinePOSRecord& OwnBaseRecord(FinePOSId fp) const;
    void SetFlagB(FinePOSId fp, std::uint8_t bit, bool value);
    void DestroyFinePOS(TemporaryFinePOSRecord* record);
    void DestroyParaphrase(TemporaryParaphraseRecord* record);
    TempDict_EX_DictionaryLearningInterface* Learning() const;

    // Not a use: the dictionary holds its entries, not the other way round.
    // Null once the dictionary is gone.
    std::shared_ptr<DictionaryRep_EX_Temporary* const> dictionary_;
    std::string headword_;
    TemporaryFinePOSRecord* finePOSes_ = nullptr;  // newest first
    // Ids are positions here and are never reused, so a stale id finds an
    // empty place rather than another record.
    std::vector<std::unique_ptr<TemporaryFinePOSRecord>> finePOSRecords_;
    std::vector<std::unique_ptr<TemporaryParaphraseRecord>> paraphraseRecords_;
};

}  // namespace mv
