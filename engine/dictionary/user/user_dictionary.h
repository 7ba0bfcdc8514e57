#pragma once
// A user dictionary seen as a dictionary: every inflection of every entry
// group of an open user-dictionary file is one read-only entry with one
// reading and one translation. Readings take their part of speech, grammar
// codes and weight from a generic entry template chosen by the group's part
// of speech; translation, semantics and case frames come from the group.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/user/ud_checked_calls.h"

namespace mv {

class Dict_EX50_UDBrowsingAndEditingInterface;
class Dictionary_EX_UD_MiscDictInfoIface;
class Dict_UD50_InOrderDictionaryIteratorInterface;
class UDStatisticsInterface;

// The key under which an inflection is looked up: phrasal verbs and
// adjectives with a preposition lose the trailing words the parser handles
// ("give up" of a verb with particle is found as "give").
std::string MakeUDLookupHeadword(std::string_view text, const UDHeadwordInfo& info);

// The value of a field chosen automatically.
std::string AutomaticString();

class DictionaryRep_EX_50UserDict final : public DictionaryRep_EX {
public:
    DictionaryRep_EX_50UserDict(UDFileObjectRef file, bool modifiable);
    ~DictionaryRep_EX_50UserDict() override;

    std::uint16_t DictionaryNumber() override { return number_; }
    void SetDictionaryNumber(std::uint16_t number) override { number_ = number; }
    DomainSet SubjectDomains() override { return {}; }
    void SetSubjectDomains(const DomainSet& domains) override;
    ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) override;
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string& prefix) override;
    DictionaryInterface_* GetInterfaceByName(const std::string& name) override;
    bool IsModifiable() override { return modifiable_; }
    BidirectionalIterator<Entry_EX> AllEntries() override;
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override;
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX& entry) override;
    Entry_EX AddEntry(const std::string& headword) override;
    void RemoveEntry(const Entry_EX& entry) override;

    // Learning on makes the statistics interface; off saves the file and
    // drops it. A failing save is thrown as its HRESULT, learning being off
    // all the same.
    void SetLearning(bool on);

    const UDFileInterfaces& Interfaces() const { return files_; }

private:
    [[noreturn]] void ThrowNotSupported();

    std::uint16_t number_ = 10000;
    const bool modifiable_;
    const UDFileInterfaces files_;

    std::recursive_mutex interfaceLock_;
    std::unique_ptr<Dict_EX50_UDBrowsingAndEditingInterface> browsing_;
    std::unique_ptr<Dictionary_EX_UD_MiscDictInfoIface> miscInfo_;
    std::unique_ptr<DictionaryInterface_> lowerCaseWords_;
    std::unique_ptr<DictionaryInterface_> canUseUpPeriod_;
    std::unique_ptr<DictionaryInterface_> singleWordsWithPeriods_;
    std::unique_ptr<UDStatisticsInterface> learning_;
    std::unique_ptr<Dict_UD50_InOrderDictionaryIteratorInterface> inOrder_;

    // The last text for which the file had nothing longer, valid while the
    // file's change count stays the one seen then.
    std::mutex lookupLock_;
    bool anyLonger_ = true;
    std::string noLonger_;
    unsigned long noLongerChangeCount_ = 0;
};

// One inflection of one entry group. The template row and the key are
// fixed when the entry is made; everything else is read from the group at
// each call.
class EntryRep_EX_50UserDict final : public EntryRep_EX {
public:
    EntryRep_EX_50UserDict(DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files, UDEntryGroupPtr group,
                           int inflection);

    // The reading of inflection n of the same group: this entry's own when n
    // is its inflection, else a new entry's.
    FinePOS_EX EntryForInflection(int n);

    DictionaryRep_EX_50UserDict* Owner() const { return dictionary_; }
    const UDEntryGroupPtr& Group() const { return group_; }
    int Inflection() const { return inflection_; }
    int TemplateRow() const { return row_; }
    const char* TemplateName() const;

    Dictionary_EX GetDictionary() override;
    int KeyLength() override { return static_cast<int>(key_.size()); }
    void CopyKey(char* buffer, int size) override;
    const char* KeyPointer() override { return nullptr; }
    bool IsSameEntry(EntryRep_LangPair_* other) override;

    ForwardIterator<FinePOS_EX> FinePOSes() override;
    FinePOS_EX BaseForm(FinePOSId fp) override;
    ForwardIterator<FinePOS_EX> InflectedForms(FinePOSId fp) override;
    int POSCode(FinePOSId) override { return posCode_; }
    bool FinePOSFlagA(FinePOSId) override { return false; }
    bool FinePOSFlagB(FinePOSId) override { return false; }
    int Priority(FinePOSId fp) override;
    bool ParaphraseDomainOnly(ParaphraseId) override { return false; }
    bool FinePOSDomainOnly(FinePOSId) override { return false; }
    bool IsHiddenForm(FinePOSId) override { return false; }
    bool CannotBeginSentence(FinePOSId) override { return false; }
    bool CannotEndSentence(FinePOSId) override { return false; }
    bool CannotBeginAndEndSentence(FinePOSId) override { return false; }
    std::int16_t ParaphraseWeight(ParaphraseId) override { return 0; }
    std::int16_t FinePOSWeight(FinePOSId) override { return weight_; }
    void GrammarCodes(GrammarCodeFields& out, FinePOSId fp) override;
    const char* GrammarCodesPointer(FinePOSId) override { return nullptr; }
    int DomainTagCount(FinePOSId) override { return 0; }
    std::vector<DomainTag> DomainTags(FinePOSId) override { return {}; }
    ForwardIterator<Paraphrase_EX> Paraphrases(FinePOSId fp) override;
    FinePOS_EX FinePOSOfParaphrase(ParaphraseId pp) override;
    std::string Translation(ParaphraseId pp) override;
    std::string StoredTranslation(ParaphraseId pp) override;
    int ConjugationClass(ParaphraseId pp) override;
    std::int32_t TranslationKey(ParaphraseId) override { return 0; }
    void SemanticSlots(SemanticSlot (&out)[3], ParaphraseId pp) override;
    const SemanticSlot* SemanticSlotsPointer(ParaphraseId) override { return nullptr; }
    DomainSet ParaphraseDomains(ParaphraseId) override { return {}; }
    const DomainSet* ParaphraseDomainsPointer(ParaphraseId) override;
    std::string CaseFrameRules(ParaphraseId pp) override;
    int UsageCondition(ParaphraseId) override { return 0; }

private:
    // 0 with the matched form and its conjugation class, or the matcher's
    // failure.
    int MatchTranslation(std::string& stored, int& conjugationClass);

    DictionaryRep_EX_50UserDict* dictionary_;
    UDFileInterfaces files_;
    UDEntryGroupPtr group_;
    int inflection_;
    int row_;
    std::string key_;
    // From the row's template.
    int posCode_ = 0;
    std::int16_t weight_ = 0;
    GrammarCodeFields templateCodes_{};
};

// A handle holding a new entry for that inflection of the group.
Entry_EX MakeUDEntry(DictionaryRep_EX_50UserDict* dictionary, const UDFileInterfaces& files,
                     const UDEntryGroupPtr& group, int inflection);

// A user dictionary over an open file, numbered 10000 until the opener
// numbers it. A file lacking part of the contract is accepted; the
// operations needing that part throw E_NOINTERFACE.
Dictionary_EX OpenUserDictionary(UDFileObjectRef file, bool modifiable);
// Switches learning of a user dictionary; any other dictionary throws
// std::bad_cast.
void SetUserDictionaryLearning(const Dictionary_EX& dictionary, bool on);

// Where a save that fails while a user dictionary closes is reported (the
// closing goes on). The default writes a line to the standard error.
using UDSaveFailureReporter = void (*)(HRESULT result);
UDSaveFailureReporter SetUDSaveFailureReporter(UDSaveFailureReporter reporter);
void ReportUDSaveFailure(HRESULT result);

}  // namespace mv
