#pragma once
// Compiled system and technical dictionaries: files mapped read-only whole,
// every entry, reading and translation read in place. Both formats (5.0 and
// 4.0) share this code; compiled_format.h holds where they differ.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/dictionary/compiled_format.h"
#include "engine/dictionary/compiled_view.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/mapped_file.h"

namespace mv {

// The values of a compiled dictionary's header.
struct CompiledHeader {
    std::uint16_t number = 0;
    std::uint32_t entryList = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t entryColumn = 0;
    std::uint32_t rowCount = 0;
    std::uint32_t idiomTable = 0;
    std::uint32_t headwordColumn = 0;
    std::uint32_t grammaticalForms = 0;
    std::uint32_t grammaticalFormCount = 0;
    DomainSet domains;
};

template <class Format>
class CompiledDictionaryRep : public DictionaryRep_EX {
public:
    // Takes over fd: keeps it while the dictionary lives, closes it when the
    // construction fails. Throws CorruptDictionary for a file not in this
    // format (or damaged), std::bad_alloc when the file cannot be mapped.
    explicit CompiledDictionaryRep(int fd);
    ~CompiledDictionaryRep() override;

    std::uint16_t DictionaryNumber() override { return header_.number; }
    void SetDictionaryNumber(std::uint16_t number) override;
    DomainSet SubjectDomains() override { return header_.domains; }
    void SetSubjectDomains(const DomainSet& domains) override;
    ForwardIterator<Entry_EX> Lookup(const char* text, unsigned length, MaybeAnyLongerCallback* callback) override;
    ForwardIterator<Entry_EX> LookupByPrefix(const std::string& prefix) override;
    DictionaryInterface_* GetInterfaceByName(const std::string& name) override;
    bool IsModifiable() override { return false; }
    BidirectionalIterator<Entry_EX> AllEntries() override;
    BidirectionalIterator<Entry_EX> AllEntriesAtEnd() override;
    BidirectionalIterator<Entry_EX> IteratorAtEntry(const Entry_EX& entry) override;
    Entry_EX AddEntry(const std::string& headword) override;
    void RemoveEntry(const Entry_EX& entry) override;

    // For the entries, iterators and interfaces of this dictionary.
    const CompiledView& View() const { return view_; }
    const CompiledHeader& Header() const { return header_; }
    Entry_EX MakeEntry(std::uint32_t entryOffset);
    const char* RowHeadword(std::uint32_t row) const;
    std::uint32_t RowEntry(std::uint32_t row) const;
    std::uint32_t EntryListWord(std::uint32_t position) const;

private:
    [[noreturn]] void ThrowReadOnly();
    // The first row whose headword, over the text's length, is not below it:
    // a binary search with no shared cursor, so callers on many threads never
    // wait for each other.
    std::uint32_t LowerBound(const std::string& text) const;
    // Where the rows of each folded first byte begin, worked out on the first
    // look-up, so that a search narrows to one letter's rows at once.
    bool MeasureFirstBytes() const;
    // The same within one first byte's rows for their second byte, worked
    // out the first time a text of that first byte is looked up.
    bool MeasureSecondBytes(unsigned first) const;


    UniqueFd file_;
    std::size_t fileSize_ = 0;
    std::shared_ptr<const MappedFile> mapping_;  // shared with every dictionary on the file
    CompiledView view_{nullptr, 0};
    CompiledHeader header_;

    // Per table: 0 not measured yet, 1 measured, 2 not to be used (the file
    // could not be read for it). Measured under the lock, read without it.
    mutable std::mutex measureLock_;
    mutable std::atomic<std::uint8_t> firstBytesState_{0};
    // firstByteRows_[b] is the first row whose first byte folds to b or more
    // (256: past the last row).
    mutable std::array<std::uint32_t, 257> firstByteRows_{};
    mutable std::array<std::atomic<std::uint8_t>, 256> secondBytesState_{};
    // Per first byte: [c] is its first row whose second byte (as compared:
    // folded unless the first is a double-byte lead) is c or more.
    mutable std::array<std::unique_ptr<std::array<std::uint32_t, 257>>, 256> secondByteRows_;

    std::mutex interfacesLock_;
    std::map<std::string, std::unique_ptr<DictionaryInterface_>> interfaces_;
};

template <class Format>
class CompiledEntryRep : public EntryRep_EX {
public:
    CompiledEntryRep(CompiledDictionaryRep<Format>* dictionary, std::uint32_t entryOffset)
        : dictionary_(dictionary), entryOffset_(entryOffset) {}

    CompiledDictionaryRep<Format>* DictionaryRep() const { return dictionary_; }
    std::uint32_t EntryOffset() const { return entryOffset_; }

    Dictionary_EX GetDictionary() override;
    int KeyLength() override;
    void CopyKey(char* buffer, int size) override;
    const char* KeyPointer() override;
    bool IsSameEntry(EntryRep_LangPair_<Entry_EX>* other) override;

    ForwardIterator<FinePOS_EX> FinePOSes() override;
    FinePOS_EX BaseForm(FinePOSId fp) override;
    ForwardIterator<FinePOS_EX> InflectedForms(FinePOSId fp) override;
    int POSCode(FinePOSId fp) override;
    bool FinePOSFlagA(FinePOSId fp) override;
    bool FinePOSFlagB(FinePOSId fp) override;
    int Priority(FinePOSId fp) override;
    bool ParaphraseDomainOnly(ParaphraseId pp) override;
    bool FinePOSDomainOnly(FinePOSId fp) override;
    bool IsHiddenForm(FinePOSId fp) override;
    bool CannotBeginSentence(FinePOSId fp) override;
    bool CannotEndSentence(FinePOSId fp) override;
    bool CannotBeginAndEndSentence(FinePOSId fp) override;
    std::int16_t ParaphraseWeight(ParaphraseId pp) override;
    std::int16_t FinePOSWeight(FinePOSId fp) override;
    void GrammarCodes(GrammarCodeFields& out, FinePOSId fp) override;
    const char* GrammarCodesPointer(FinePOSId fp) override;
    int DomainTagCount(FinePOSId fp) override;
    std::vector<DomainTag> DomainTags(FinePOSId fp) override;
    ForwardIterator<Paraphrase_EX> Paraphrases(FinePOSId fp) override;
    FinePOS_EX FinePOSOfParaphrase(ParaphraseId pp) override;
    std::string Translation(ParaphraseId pp) override;
    std::string StoredTranslation(ParaphraseId pp) override;
    int ConjugationClass(ParaphraseId pp) override;
    std::int32_t TranslationKey(ParaphraseId pp) override;
    void SemanticSlots(SemanticSlot (&out)[3], ParaphraseId pp) override;
    const SemanticSlot* SemanticSlotsPointer(ParaphraseId pp) override;
    DomainSet ParaphraseDomains(ParaphraseId pp) override;
    const DomainSet* ParaphraseDomainsPointer(ParaphraseId pp) override;
    std::string CaseFrameRules(ParaphraseId pp) override;
    int UsageCondition(ParaphraseId pp) override;

private:
    const CompiledView& View() const { return dictionary_->View(); }
    std::uint32_t Word(std::uint32_t record, int word) const;
    bool Bit(std::uint32_t record, int word, int bit) const { return (Word(record, word) >> bit) & 1u; }
    // The record that holds paraphrases and domain tags for fp.
    std::uint32_t BaseRecord(FinePOSId fp) const;
    // The offset in the optional word of a translation for the flag bit, or 0.
    std::uint32_t OptionalWord(ParaphraseId pp, int flagBit) const;

    CompiledDictionaryRep<Format>* dictionary_;
    std::uint32_t entryOffset_;
};

class DictionaryRep_EX_50Compiled final : public CompiledDictionaryRep<Format50> {
public:
    explicit DictionaryRep_EX_50Compiled(int fd) : CompiledDictionaryRep<Format50>(fd) {}
};

class DictionaryRep_EX_40Compiled final : public CompiledDictionaryRep<Format40> {
public:
    explicit DictionaryRep_EX_40Compiled(int fd) : CompiledDictionaryRep<Format40>(fd) {}
};

using EntryRep_EX_50Compiled = CompiledEntryRep<Format50>;
using EntryRep_EX_40Compiled = CompiledEntryRep<Format40>;

extern template class CompiledDictionaryRep<Format50>;
extern template class CompiledDictionaryRep<Format40>;
extern template class CompiledEntryRep<Format50>;
extern template class CompiledEntryRep<Format40>;

}  // namespace mv
