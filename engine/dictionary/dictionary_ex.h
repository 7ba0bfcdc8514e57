#pragma once
// The dictionary object model: dictionaries, entries, fine parts of speech
// (one reading of a headword) and paraphrases (one Japanese translation of a
// reading). Each is a handle holding one counted use of a representation;
// the dictionary kinds implement the representations.
//
// An entry representation keeps a plain pointer to its dictionary, not a
// use: entries are used only while a Dictionary_EX of their dictionary lives.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/forward_iterator.h"
#include "engine/base/shared_rep_handle.h"
#include "engine/dictionary/bidirectional_iterator.h"
#include "engine/dictionary/dictionary_interface.h"
#include "engine/dictionary/domain_set.h"
#include "engine/dictionary/maybe_any_longer_callback.h"
#include "engine/dictionary/semantic_slot.h"
#include "platform/com/dispatch.h"

namespace mv {

class Entry_EX;
class FinePOS_EX;
class Paraphrase_EX;
class Dictionary_EX;
class DictionaryRep_EX;
class EntryRep_EX;
template <class E>
class DictionaryRep_;
template <class E>
class EntryRep_LangPair_;
template <class E>
class Dictionary;

// Ids of readings and translations mean something only to the entry
// representation that issued them.
using FinePOSId = std::uint32_t;
using ParaphraseId = std::uint32_t;

inline constexpr int kGrammarCodeCount = 3;
inline constexpr int kGrammarCodeFieldSize = 101;  // at most 100 bytes and a NUL
using GrammarCodeFields = char[kGrammarCodeCount][kGrammarCodeFieldSize];

// Dictionary numbers tell the kinds apart.
inline constexpr bool IsUserDictionaryNumber(unsigned number) { return number >= 10000 && number <= 30000; }
inline constexpr bool IsTemporaryDictionaryNumber(unsigned number) { return number >= 30001 && number <= 32767; }
inline constexpr bool IsCompiledDictionaryNumber(unsigned number) {
    return !IsUserDictionaryNumber(number) && !IsTemporaryDictionaryNumber(number);
}
// 1 user dictionaries, 2 numbers 100-997, 3 30002 (unknown words), 4 30003
// (special tokens), 0 the rest.
inline constexpr int DictionaryKindOfNumber(unsigned number) {
    if (IsUserDictionaryNumber(number)) return 1;
    if (number >= 100 && number <= 997) return 2;
    if (number == 30002) return 3;
    if (number == 30003) return 4;
    return 0;
}

template <>
class DictionaryRep_<Entry_EX> : public DESharedRep {
public:
    virtual std::uint16_t DictionaryNumber() = 0;
    virtual void SetDictionaryNumber(std::uint16_t number) = 0;
    virtual DomainSet SubjectDomains() = 0;
    virtual void SetSubjectDomains(const DomainSet& domains) = 0;
    // The entries whose headword matches the text; the callback (may be null)
    // hears when longer headwords beginning with the text may exist.
    virtual ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) = 0;
    // The entries whose headword begins with the prefix, in index order.
    virtual ForwardIterator<Entry_EX> LookupByPrefix(const std::string& prefix) = 0;
    // The optional interface of that name, kept by the dictionary; or null.
    virtual DictionaryInterface_* GetInterfaceByName(const std::string& name) = 0;
    virtual bool IsModifiable() = 0;
    virtual BidirectionalIterator<Entry_EX> AllEntries() = 0;
    virtual BidirectionalIterator<Entry_EX> AllEntriesAtEnd() = 0;
    // Stands on the given entry, or at the end when it is not found.
    virtual BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX& entry) = 0;
    virtual Entry_EX AddEntry(const std::string& headword) = 0;
    virtual void RemoveEntry(const Entry_EX& entry) = 0;
};

class DictionaryRep_EX : public DictionaryRep_<Entry_EX> {};

template <>
class EntryRep_LangPair_<Entry_EX> : public DESharedRep {
public:
    // A counted handle of the entry's dictionary.
    virtual Dictionary_EX GetDictionary() = 0;
    virtual int KeyLength() = 0;
    // As strncpy: at most size bytes, no terminator beyond them.
    virtual void CopyKey(char* buffer, int size) = 0;
    // The headword where it lies, or null when the kind has no stable copy.
    virtual const char* KeyPointer() = 0;
    // Same class, same dictionary object, same entry.
    virtual bool IsSameEntry(EntryRep_LangPair_* other) = 0;
};

// Every operation on a reading (fp) or a translation (pp) is an operation of
// the entry that issued its id. Setters, adds and removes throw
// NotSupportedOnReadOnlyDictionary unless the kind overrides them.
class EntryRep_EX : public EntryRep_LangPair_<Entry_EX> {
public:
    virtual ForwardIterator<FinePOS_EX> FinePOSes() = 0;
    virtual FinePOS_EX AddFinePOS();
    virtual void RemoveFinePOS(const FinePOS_EX& finePOS);
    // A reading that is not inflected is its own base form.
    virtual FinePOS_EX BaseForm(FinePOSId fp) = 0;
    virtual void SetBaseForm(FinePOSId fp, const FinePOS_EX& base);
    // The base form followed by the chain of its inflected forms.
    virtual ForwardIterator<FinePOS_EX> InflectedForms(FinePOSId fp) = 0;
    virtual int POSCode(FinePOSId fp) = 0;
    virtual void SetPOSCode(FinePOSId fp, int code);
    virtual bool FinePOSFlagA(FinePOSId fp) = 0;
    virtual void SetFinePOSFlagA(FinePOSId fp, bool value);
    virtual bool FinePOSFlagB(FinePOSId fp) = 0;
    virtual void SetFinePOSFlagB(FinePOSId fp, bool value);
    virtual int Priority(FinePOSId fp) = 0;
    virtual void SetPriority(FinePOSId fp, int priority);
    virtual bool ParaphraseDomainOnly(ParaphraseId pp) = 0;
    virtual bool FinePOSDomainOnly(FinePOSId fp) = 0;
    virtual void SetParaphraseDomainOnly(ParaphraseId pp, bool value);
    virtual void SetFinePOSDomainOnly(FinePOSId fp, bool value);
    virtual bool IsHiddenForm(FinePOSId fp) = 0;
    virtual void SetHiddenForm(FinePOSId fp, bool value);
    virtual bool CannotBeginSentence(FinePOSId fp) = 0;
    virtual void SetCannotBeginSentence(FinePOSId fp, bool value);
    virtual bool CannotEndSentence(FinePOSId fp) = 0;
    virtual void SetCannotEndSentence(FinePOSId fp, bool value);
    // Kinds without the flag answer false.
    virtual bool CannotBeginAndEndSentence(FinePOSId fp);
    virtual void SetCannotBeginAndEndSentence(FinePOSId fp, bool value);
    virtual std::int16_t ParaphraseWeight(ParaphraseId pp) = 0;
    virtual std::int16_t FinePOSWeight(FinePOSId fp) = 0;
    virtual void SetParaphraseWeight(ParaphraseId pp, std::int16_t weight);
    virtual void SetFinePOSWeight(FinePOSId fp, std::int16_t weight);
    // Three code strings of at most 100 bytes, each terminated.
    virtual void GrammarCodes(GrammarCodeFields& out, FinePOSId fp) = 0;
    virtual void SetGrammarCodes(FinePOSId fp, const GrammarCodeFields& codes);
    // The first of three consecutive 101-byte fields; valid until this
    // thread's next grammar-code call.
    virtual const char* GrammarCodesPointer(FinePOSId fp) = 0;
    virtual int DomainTagCount(FinePOSId fp) = 0;
    virtual std::vector<DomainTag> DomainTags(FinePOSId fp) = 0;
    virtual void SetDomainTags(FinePOSId fp, const std::vector<DomainTag>& tags);
    virtual ForwardIterator<Paraphrase_EX> Paraphrases(FinePOSId fp) = 0;
    virtual Paraphrase_EX AddParaphrase(FinePOSId fp);
    virtual void RemoveParaphrase(const Paraphrase_EX& paraphrase);
    virtual FinePOS_EX FinePOSOfParaphrase(ParaphraseId pp) = 0;
    // The translation in dictionary form.
    virtual std::string Translation(ParaphraseId pp) = 0;
    virtual void SetTranslation(ParaphraseId pp, const std::string& text);
    virtual std::string StoredTranslation(ParaphraseId pp) = 0;
    virtual void SetStoredTranslation(ParaphraseId pp, const std::string& text);
    virtual int ConjugationClass(ParaphraseId pp) = 0;
    virtual void SetConjugationClass(ParaphraseId pp, int conjugationClass);
    virtual std::int32_t TranslationKey(ParaphraseId pp) = 0;
    virtual void SetTranslationKey(ParaphraseId pp, std::int32_t key);
    virtual void SemanticSlots(SemanticSlot (&out)[3], ParaphraseId pp) = 0;
    virtual void SetSemanticSlots(ParaphraseId pp, const SemanticSlot (&slots)[3]);
    // The three records where they lie, or three shared cleared records.
    virtual const SemanticSlot* SemanticSlotsPointer(ParaphraseId pp) = 0;
    virtual DomainSet ParaphraseDomains(ParaphraseId pp) = 0;
    virtual void SetParaphraseDomains(ParaphraseId pp, const DomainSet& domains);
    virtual const DomainSet* ParaphraseDomainsPointer(ParaphraseId pp) = 0;
    virtual std::string CaseFrameRules(ParaphraseId pp) = 0;
    virtual void SetCaseFrameRules(ParaphraseId pp, const std::string& rules);
    // 0: always usable; 1-3: only when that translation-option flag is set.
    virtual int UsageCondition(ParaphraseId pp) = 0;
    virtual void SetUsageCondition(ParaphraseId pp, int condition);

protected:
    [[noreturn]] void ThrowReadOnly();
};

// Three process-wide cleared semantic slot records.
const SemanticSlot* ClearedSemanticSlots();

class Entry_EX : public SharedRepHandle<EntryRep_EX> {
public:
    // Takes a new use of the representation.
    explicit Entry_EX(EntryRep_EX* rep) : SharedRepHandle<EntryRep_EX>(rep) {}

    Dictionary_EX GetDictionary() const;
    // The headword, at most 255 bytes when the kind gives no key pointer.
    std::string KeyText() const;
    bool IsSameEntry(const Entry_EX& other) const { return Get()->IsSameEntry(other.Get()); }
    ForwardIterator<FinePOS_EX> FinePOSes() const;
    // A new empty reading (modifiable dictionaries only).
    FinePOS_EX AddFinePOS() const;
};

class FinePOS_EX {
public:
    FinePOS_EX(EntryRep_EX* entry, FinePOSId id) : entry_(entry), id_(id) {}

    EntryRep_EX* EntryRep() const { return entry_.Get(); }
    Entry_EX Entry() const { return Entry_EX(entry_.Get()); }
    FinePOSId Id() const { return id_; }
    // Never set by a dictionary; carried by every copy.
    std::uint8_t Marker() const { return marker_; }
    void SetMarker(std::uint8_t marker) { marker_ = marker; }

    FinePOS_EX BaseForm() const;
    ForwardIterator<FinePOS_EX> InflectedForms() const;
    int POSCode() const;
    bool FinePOSFlagA() const;
    bool FinePOSFlagB() const;
    int Priority() const;
    bool FinePOSDomainOnly() const;
    bool IsHiddenForm() const;
    bool CannotBeginSentence() const;
    bool CannotEndSentence() const;
    bool CannotBeginAndEndSentence() const;
    std::int16_t FinePOSWeight() const;
    void GrammarCodes(GrammarCodeFields& out) const;
    int DomainTagCount() const;
    std::vector<DomainTag> DomainTags() const;
    ForwardIterator<Paraphrase_EX> Paraphrases() const;
    // A new empty translation (modifiable dictionaries only).
    Paraphrase_EX AddParaphrase() const;

private:
    SharedRepHandle<EntryRep_EX> entry_;
    FinePOSId id_;
    std::uint8_t marker_ = 0;
};

class Paraphrase_EX {
public:
    Paraphrase_EX(EntryRep_EX* entry, ParaphraseId id) : entry_(entry), id_(id) {}

    EntryRep_EX* EntryRep() const { return entry_.Get(); }
    Entry_EX Entry() const { return Entry_EX(entry_.Get()); }
    ParaphraseId Id() const { return id_; }

    FinePOS_EX FinePOSOfParaphrase() const;
    std::string Translation() const;
    std::string StoredTranslation() const;
    int ConjugationClass() const;
    std::int32_t TranslationKey() const;
    std::int16_t ParaphraseWeight() const;
    bool ParaphraseDomainOnly() const;
    void SemanticSlots(SemanticSlot (&out)[3]) const;
    const SemanticSlot* SemanticSlotsPointer() const;
    DomainSet ParaphraseDomains() const;
    std::string CaseFrameRules() const;
    int UsageCondition() const;

private:
    SharedRepHandle<EntryRep_EX> entry_;
    ParaphraseId id_;
};

// The group-by-group walk of a dictionary that browsing uses; positions
// count from 0 in file order.
class InOrderDictionaryIteratorInterface_ : public virtual DictionaryInterface_ {
public:
    virtual BidirectionalIterator<Entry_EX> Begin() = 0;
    // Past the last position.
    virtual BidirectionalIterator<Entry_EX> End() = 0;
    virtual BidirectionalIterator<Entry_EX> Find(const Entry_EX& entry) = 0;
    virtual int Count() = 0;
    virtual BidirectionalIterator<Entry_EX> IteratorAt(int position) = 0;
    virtual int PositionOf(const BidirectionalIterator<Entry_EX>& iterator) = 0;
};

// What browsing reaches behind a user dictionary's translations: the entry
// group and the file object, each a COM object with one reference for the
// caller (null when there is none).
class UDBrowsingAndEditingInterface_ : public virtual DictionaryInterface_ {
public:
    virtual IUnknown* EntryGroupOf(const Paraphrase_EX& paraphrase) = 0;
    virtual IDispatch* FileObject() = 0;
};

template <>
class Dictionary<Entry_EX> : public SharedRepHandle<DictionaryRep_EX> {
public:
    using MiscelaneousDictionaryInfoInterface_ = mv::MiscelaneousDictionaryInfoInterface_;
    using InOrderDictionaryIteratorInterface_ = mv::InOrderDictionaryIteratorInterface_;

    // Takes a new use of the representation.
    explicit Dictionary(DictionaryRep_EX* rep) : SharedRepHandle<DictionaryRep_EX>(rep) {}
    // Another handle to the same representation.
    explicit Dictionary(const SharedRepHandle<DictionaryRep_EX>& handle) : SharedRepHandle<DictionaryRep_EX>(handle) {}

    // A text of more than 255 bytes finds nothing without asking the
    // dictionary (and the callback is not called).
    ForwardIterator<Entry_EX> LookupCString(const char* text, MaybeAnyLongerCallback* callback = nullptr) const;
    ForwardIterator<Entry_EX> Lookup(const std::string& text, MaybeAnyLongerCallback* callback = nullptr) const;
    ForwardIterator<Entry_EX> LookupPrefix(const std::string& prefix) const;
    BidirectionalIterator<Entry_EX> AllEntries() const;
    std::uint16_t DictionaryNumber() const;
    DictionaryInterface_* GetInterfaceByName(const std::string& name) const;
};

class Dictionary_EX : public Dictionary<Entry_EX> {
public:
    explicit Dictionary_EX(DictionaryRep_EX* rep) : Dictionary<Entry_EX>(rep) {}

    // A new, empty in-memory dictionary numbered 30001.
    static Dictionary_EX CreateTemporaryDictionary();
    // The dictionary wrapped with the rewriting rule sets its number calls for.
    static Dictionary_EX MakeRewritingDictionary(const Dictionary_EX& dictionary);
    // One read-only dictionary over the members, asked in this order.
    static Dictionary_EX MakeComposite(std::vector<Dictionary_EX> members);
    // Each dictionary wrapped for rewriting, then combined.
    static Dictionary_EX MakeRewritingComposite(const std::vector<Dictionary_EX>& dictionaries);

    // Only on a rewriting composite; any other dictionary throws
    // std::bad_cast and nothing changes.
    // Whether look-ups record where the entries they derive came from.
    void SetEntrySourceTracking(bool on) const;
    // The member's own entry that a delivered entry came from.
    Entry_EX FindSourceEntry(const Entry_EX& entry) const;

    // Another handle to the representation of any dictionary handle.
    static Dictionary_EX FromRepHandle(const SharedRepHandle<DictionaryRep_EX>& handle) {
        return Dictionary_EX(handle);
    }

private:
    explicit Dictionary_EX(const SharedRepHandle<DictionaryRep_EX>& handle) : Dictionary<Entry_EX>(handle) {}

public:

    using LearningInterface = DictionaryLearningInterface_<FinePOS_EX, Paraphrase_EX>;

    // With onlyIfAvailable set, null also when no weights can be recorded.
    LearningInterface* GetLearningInterface(bool onlyIfAvailable) const;
    AlmightyIdiomInterface_* GetAlmightyIdiomInterface() const;
    GrammaticalFormWordsInterface_* GetGrammaticalFormWordsInterface() const;
    CannotBeginSentInterface_* GetCannotBeginSentInterface() const;
    CannotEndSentInterface_* GetCannotEndSentInterface() const;
    CannotBeginAndEndSentInterface_* GetCannotBeginAndEndSentInterface() const;
    CanUseUpPeriodInterface_* GetCanUseUpPeriodInterface() const;
    SingleWordsWithPeriodsInterface_* GetSingleWordsWithPeriodsInterface() const;
    LowerCaseWordsInterface_* GetLowerCaseWordsInterface() const;
    MiscelaneousDictionaryInfoInterface_* GetMiscelaneousDictionaryInfoInterface() const;
};

}  // namespace mv
