/*
 * Keeps a dictionary that is built and changed in memory. The dictionary holds its entries in
 * headword order; an entry owns its fine POS and paraphrase records in vectors whose index is the
 * record's id, and raw links thread those records into lists. Fine POSes also form chains of a
 * base form and its inflected forms, which may cross entries; reads of paraphrases and domain tags
 * go to the base, and adding or setting them is refused on an inflected form. Entries reach the
 * dictionary through a shared pointer that its destructor sets to null. Lookup leaves its place
 * behind for AddEntry.
 */
#include "engine/dictionary/temporary_dictionary.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/iterator_reps.h"
#include "engine/dictionary/japanese_inflection.h"
#include "engine/dictionary/sjis_compare.h"

namespace mv {

namespace {

// Look-up texts are cut to this many bytes.
constexpr std::size_t kLookupBufferSize = 1024;

// The cast is unchecked, so this may only be given entries made by a temporary dictionary; Find
// checks the type first.
const char* KeyOf(const Entry_EX& entry) { return static_cast<EntryRep_EX_Temporary*>(entry.Get())->KeyPointer(); }

// Reads the low bits as two's complement. With 4 bits, 0xF gives (15 ^ 8) - 8 = -1, 8 gives -8 and
// 7 stays 7. bits has to lie between 1 and 31.
int SignExtend(std::uint32_t value, int bits) {
    std::uint32_t mask = (1u << bits) - 1;
    std::uint32_t sign = 1u << (bits - 1);
    return static_cast<int>((value & mask) ^ sign) - static_cast<int>(sign);
}

void CopyCodes(char (&destination)[kGrammarCodeCount][kGrammarCodeFieldSize], const GrammarCodeFields& source) {
    for (int i = 0; i < kGrammarCodeCount; ++i) {
        // strncpy adds no NUL when the source fills the field, so the last byte is kept out of the
        // copy and set by hand.
        std::strncpy(destination[i], source[i], kGrammarCodeFieldSize - 1);
        destination[i][kGrammarCodeFieldSize - 1] = '\0';
    }
}

// ---- iterators ----

class FinePOSesInEntryIteratorRep_EX_Temporary final : public ForwardIteratorRep_<FinePOS_EX> {
public:
    // Walks an entry's fine POSes along nextFinePOS. The held entry keeps its records in memory,
    // but not one that RemoveFinePOS takes out, so step on before removing the record it stands
    // at.
    FinePOSesInEntryIteratorRep_EX_Temporary(EntryRep_EX* entry, TemporaryFinePOSRecord* record)
        : entry_(entry), record_(record) {}

    ForwardIteratorRep_* Clone() const override { return new FinePOSesInEntryIteratorRep_EX_Temporary(*this); }
    FinePOS_EX Current() const override { return EntryRep_EX_Temporary::HandleOf(*record_); }
    void Next() override {
        if (record_) record_ = record_->nextFinePOS;
    }
    bool IsSame(const ForwardIteratorRep_& other) const override {
        auto* same = dynamic_cast<const FinePOSesInEntryIteratorRep_EX_Temporary*>(&other);
        return same != nullptr && same->record_ == record_;
    }
    bool AtEnd() const override { return record_ == nullptr; }

private:
    SharedRepHandle<EntryRep_EX> entry_;  // keeps the records alive
    TemporaryFinePOSRecord* record_;
};

// Walks a chain of forms along nextForm. The records may belong to several entries; only the entry
// given at the start is held, and InflectedForms passes the base's.
class CFIteratorRep_EX_Temporary final : public ForwardIteratorRep_<FinePOS_EX> {
public:
    CFIteratorRep_EX_Temporary(EntryRep_EX* entry, TemporaryFinePOSRecord* record) : entry_(entry), record_(record) {}

    ForwardIteratorRep_* Clone() const override { return new CFIteratorRep_EX_Temporary(*this); }
    FinePOS_EX Current() const override { return EntryRep_EX_Temporary::HandleOf(*record_); }
    void Next() override {
        if (record_) record_ = record_->nextForm;
    }
    bool IsSame(const ForwardIteratorRep_& other) const override {
        auto* same = dynamic_cast<const CFIteratorRep_EX_Temporary*>(&other);
        return same != nullptr && same->record_ == record_;
    }
    bool AtEnd() const override { return record_ == nullptr; }

private:
    SharedRepHandle<EntryRep_EX> entry_;
    TemporaryFinePOSRecord* record_;
};

// Walks the paraphrases of one base form, newest first, since AddParaphrase puts each new record
// at the head of the list.
class ParaphrasesInFinePOSIteratorRep_EX_Temporary final : public ForwardIteratorRep_<Paraphrase_EX> {
public:
    ParaphrasesInFinePOSIteratorRep_EX_Temporary(EntryRep_EX* entry, TemporaryParaphraseRecord* record)
        : entry_(entry), record_(record) {}

    ForwardIteratorRep_* Clone() const override { return new ParaphrasesInFinePOSIteratorRep_EX_Temporary(*this); }
    Paraphrase_EX Current() const override { return EntryRep_EX_Temporary::HandleOf(*record_); }
    void Next() override {
        if (record_) record_ = record_->next;
    }
    bool IsSame(const ForwardIteratorRep_& other) const override {
        auto* same = dynamic_cast<const ParaphrasesInFinePOSIteratorRep_EX_Temporary*>(&other);
        return same != nullptr && same->record_ == record_;
    }
    bool AtEnd() const override { return record_ == nullptr; }

private:
    SharedRepHandle<EntryRep_EX> entry_;  // the entry that owns the paraphrases
    TemporaryParaphraseRecord* record_;
};

// Walks the dictionary's entries in both directions. Next at the end and Previous at the start do
// nothing, and Current needs a position before the end.
class EntryIteratorRep_Entry_EX_Temporary final : public BidirectionalIteratorRep_<Entry_EX> {
public:
    using Position = DictionaryRep_EX_Temporary::Entries::iterator;

    EntryIteratorRep_Entry_EX_Temporary(DictionaryRep_EX_Temporary* dictionary,
                                        const DictionaryRep_EX_Temporary::Entries& entries, Position position)
        : dictionary_(dictionary), entries_(&entries), position_(position) {}

    BidirectionalIteratorRep_* Clone() const override { return new EntryIteratorRep_Entry_EX_Temporary(*this); }
    Entry_EX Current() const override { return *position_; }
    void Next() override {
        if (position_ != entries_->end()) ++position_;
    }
    void Previous() override {
        if (position_ != entries_->begin()) --position_;
    }
    bool IsSame(const BidirectionalIteratorRep_& other) const override {
        auto* same = dynamic_cast<const EntryIteratorRep_Entry_EX_Temporary*>(&other);
        return same != nullptr && same->entries_ == entries_ && same->position_ == position_;
    }
    bool AtStart() const override { return position_ == entries_->begin(); }
    bool AtEnd() const override { return position_ == entries_->end(); }

private:
    SharedRepHandle<DictionaryRep_EX> dictionary_;  // keeps the entries alive
    const DictionaryRep_EX_Temporary::Entries* entries_;
    Position position_;
};

// Makes fp a base form of its own, leaving every other form in a chain.
void Detach(TemporaryFinePOSRecord* fp) {
    // For the chain A, B, C with base A, detaching A makes B the base of B and C. Detaching B
    // instead links A straight to C. A chain of one has a null head and nothing to change.
    if (fp->IsBaseForm()) {
        // The next form heads the rest of the chain.
        TemporaryFinePOSRecord* head = fp->nextForm;
        for (TemporaryFinePOSRecord* form = head; form != nullptr; form = form->nextForm) form->baseForm = head;
    } else {
        TemporaryFinePOSRecord* before = fp->baseForm;
        while (before->nextForm != fp) before = before->nextForm;
        before->nextForm = fp->nextForm;
        fp->baseForm = fp;
    }
    fp->nextForm = nullptr;
}

}  // namespace

// ---- the dictionary ----

Dictionary_EX Dictionary_EX::CreateTemporaryDictionary() { return Dictionary_EX(new DictionaryRep_EX_Temporary); }

// StrICmpSJIS ignores ASCII case, so "Cat" and "cat" rank as equal. The three overloads must use
// the same comparison, or searches by plain text would disagree with the sorted order.
bool DictionaryRep_EX_Temporary::HeadwordOrder::operator()(const Entry_EX& a, const Entry_EX& b) const {
    return StrICmpSJIS(KeyOf(a), KeyOf(b)) < 0;
}
bool DictionaryRep_EX_Temporary::HeadwordOrder::operator()(const Entry_EX& a, const char* b) const {
    return StrICmpSJIS(KeyOf(a), b) < 0;
}
bool DictionaryRep_EX_Temporary::HeadwordOrder::operator()(const char* a, const Entry_EX& b) const {
    return StrICmpSJIS(a, KeyOf(b)) < 0;
}

// Handles outside may keep entries alive after this. From then on GetDictionary on them throws and
// Learning gives null, so the shared pointer has to be cleared before anything can follow it to a
// dead dictionary.
DictionaryRep_EX_Temporary::~DictionaryRep_EX_Temporary() {
    // The weights hold entries; they go first.
    learning_.reset();
    // Entries that live on in other handles may not reach us any more.
    *self_ = nullptr;
    entries_.clear();
}

// Finds the entries whose headword equals the text apart from ASCII case. The result holds its own
// handles, so later changes to the dictionary leave the list as it is.
ForwardIterator<Entry_EX> DictionaryRep_EX_Temporary::Lookup(const char* text, unsigned length,
                                                             MaybeAnyLongerCallback* callback) {
    // Longer headwords are never searched for here.
    if (callback != nullptr) callback->MaybeAnyLonger();

    char buffer[kLookupBufferSize];
    std::size_t size = 0;
    if (text != nullptr) {
        size = std::min<std::size_t>(length, kLookupBufferSize - 1);
        // A NUL within length ends the text earlier; a longer text is cut to 1023 bytes so that
        // the terminator fits. Null text leaves size 0 and looks up the empty headword.
        if (const void* nul = std::memchr(text, '\0', size)) size = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
        std::memcpy(buffer, text, size);
    }
    buffer[size] = '\0';

    // The first entry not below the word. When the word is missing this is the place where it
    // would go, which AddEntry uses as its hint.
    lastLookup_ = entries_.lower_bound(static_cast<const char*>(buffer));
    std::vector<Entry_EX> found;
    for (auto it = lastLookup_; it != entries_.end() && StrICmpSJIS(KeyOf(*it), buffer) == 0; ++it) {
        found.push_back(*it);
    }
    return MakeForwardIterator(std::move(found));
}

ForwardIterator<Entry_EX> DictionaryRep_EX_Temporary::LookupByPrefix(const std::string& prefix) {
    std::vector<Entry_EX> found;
    for (const Entry_EX& entry : entries_) {
        // Passes over the whole dictionary and so keeps its order. A headword shorter than the
        // prefix compares low and is left out; an empty prefix takes every entry.
        if (StrNICmpSJIS(KeyOf(entry), prefix.c_str(), prefix.size()) == 0) found.push_back(entry);
    }
    return ForwardIterator<Entry_EX>(new VectorByValueForwardIteratorRep_<Entry_EX>(std::move(found)));
}

DictionaryInterface_* DictionaryRep_EX_Temporary::GetInterfaceByName(const std::string& name) {
    if (name != interface_names::kLearning) return nullptr;
    // Made on the first request and owned by the dictionary, so the returned pointer is good only
    // as long as the dictionary lives.
    if (!learning_) learning_ = std::make_unique<TempDict_EX_DictionaryLearningInterface>();
    return learning_.get();
}

BidirectionalIterator<Entry_EX> DictionaryRep_EX_Temporary::AllEntries() {
    return BidirectionalIterator<Entry_EX>(new EntryIteratorRep_Entry_EX_Temporary(this, entries_, entries_.begin()));
}

BidirectionalIterator<Entry_EX> DictionaryRep_EX_Temporary::AllEntriesAtEnd() {
    return BidirectionalIterator<Entry_EX>(new EntryIteratorRep_Entry_EX_Temporary(this, entries_, entries_.end()));
}

BidirectionalIterator<Entry_EX> DictionaryRep_EX_Temporary::IteratorAtEntry(const Entry_EX& entry) {
    return BidirectionalIterator<Entry_EX>(new EntryIteratorRep_Entry_EX_Temporary(this, entries_, Find(entry)));
}

DictionaryRep_EX_Temporary::Entries::iterator DictionaryRep_EX_Temporary::Find(const Entry_EX& entry) {
    // Only an entry of ours is the same entry as one of ours, and its
    // headword tells where it stands.
    auto* ours = dynamic_cast<EntryRep_EX_Temporary*>(entry.Get());
    if (ours == nullptr) return entries_.end();
    // Equal headwords do not make equal entries, so the range is searched for the very same
    // object. An entry of another temporary dictionary passes the cast but is not found here.
    auto [first, last] = entries_.equal_range(ours->KeyPointer());
    for (auto it = first; it != last; ++it) {
        if (it->Get() == ours) return it;
    }
    return entries_.end();
}

Entry_EX DictionaryRep_EX_Temporary::AddEntry(const std::string& headword) {
    Entry_EX entry(new EntryRep_EX_Temporary(self_, headword));
    const char* key = KeyOf(entry);
    // With "ant" and "cat" present, looking up "bee" stops at "cat". Adding "bee" then finds ant <
    // bee < cat and inserts at the hint without a search. If a neighbour is equal or out of order,
    // the hint is no use and the plain insert looks for the place.
    HeadwordOrder before;
    // A look-up followed by adding the word it missed is the common case,
    // so the place the look-up found is tried first.
    Entries::iterator hint = lastLookup_;
    if (entries_.empty()) {
        entries_.insert(entry);
    } else if (hint == entries_.begin() && before(key, *hint)) {
        entries_.insert(hint, entry);
    } else if (hint == entries_.end() && before(*std::prev(hint), key)) {
        entries_.insert(hint, entry);
    } else if (hint != entries_.begin() && hint != entries_.end() && before(*std::prev(hint), key) &&
               before(key, *hint)) {
        entries_.insert(hint, entry);
    } else {
        entries_.insert(entry);
    }
    return entry;
}

void DictionaryRep_EX_Temporary::RemoveEntry(const Entry_EX& entry) {
    auto found = Find(entry);
    if (found == entries_.end()) return;
    // Erasing makes iterators to the entry invalid, and AddEntry would read this one.
    if (found == lastLookup_) lastLookup_ = entries_.end();
    entries_.erase(found);
}

// ---- entries ----

EntryRep_EX_Temporary::EntryRep_EX_Temporary(std::shared_ptr<DictionaryRep_EX_Temporary* const> dictionary,
                                             std::string headword)
    : dictionary_(std::move(dictionary)), headword_(std::move(headword)) {}

// Detach leaves nextFinePOS alone, so the loop can go on from the same record. The records are
// freed after this body, when no chain of another entry leads to them.
EntryRep_EX_Temporary::~EntryRep_EX_Temporary() {
    // Forms of other entries must not keep pointing at these records.
    for (TemporaryFinePOSRecord* fp = finePOSes_; fp != nullptr; fp = fp->nextFinePOS) Detach(fp);
}

Dictionary_EX EntryRep_EX_Temporary::GetDictionary() {
    if (*dictionary_ == nullptr) throw std::logic_error("the entry's temporary dictionary is gone");
    return Dictionary_EX(*dictionary_);
}

// The text is ended only when there is room: "cat" into 3 bytes gets no NUL, into 4 bytes it does.
// A size of 0 or less writes nothing.
void EntryRep_EX_Temporary::CopyKey(char* buffer, int size) {
    if (size <= 0) return;
    std::size_t capacity = static_cast<std::size_t>(size);
    std::size_t count = std::min(headword_.size(), capacity);
    std::memcpy(buffer, headword_.data(), count);
    if (count < capacity) buffer[count] = '\0';
}

// Ids are positions in the vector. Removal empties the place but keeps it, so an old id throws
// here and does not reach another record.
TemporaryFinePOSRecord& EntryRep_EX_Temporary::FinePOSRecord(FinePOSId fp) const {
    if (fp >= finePOSRecords_.size() || !finePOSRecords_[fp]) throw std::out_of_range("no such fine POS in the entry");
    return *finePOSRecords_[fp];
}

TemporaryParaphraseRecord& EntryRep_EX_Temporary::ParaphraseRecord(ParaphraseId pp) const {
    if (pp >= paraphraseRecords_.size() || !paraphraseRecords_[pp]) {
        throw std::out_of_range("no such paraphrase in the entry");
    }
    return *paraphraseRecords_[pp];
}

// For writing what the forms of a chain share. An inflected form is refused, while readers use
// BaseRecord and are led to the base.
TemporaryFinePOSRecord& EntryRep_EX_Temporary::OwnBaseRecord(FinePOSId fp) const {
    TemporaryFinePOSRecord& record = FinePOSRecord(fp);
    if (!record.IsBaseForm()) throw CannotSetThatOnCF();
    return record;
}

FinePOS_EX EntryRep_EX_Temporary::HandleOf(const TemporaryFinePOSRecord& record) {
    return FinePOS_EX(record.owner, record.id);
}

Paraphrase_EX EntryRep_EX_Temporary::HandleOf(const TemporaryParaphraseRecord& record) {
    return Paraphrase_EX(record.owner->owner, record.id);
}

TempDict_EX_DictionaryLearningInterface* EntryRep_EX_Temporary::Learning() const {
    return *dictionary_ == nullptr ? nullptr : (*dictionary_)->ExistingLearningInterface();
}

ForwardIterator<FinePOS_EX> EntryRep_EX_Temporary::FinePOSes() {
    return ForwardIterator<FinePOS_EX>(new FinePOSesInEntryIteratorRep_EX_Temporary(this, finePOSes_));
}

FinePOS_EX EntryRep_EX_Temporary::AddFinePOS() {
    auto record = std::make_unique<TemporaryFinePOSRecord>();
    record->owner = this;
    record->id = static_cast<FinePOSId>(finePOSRecords_.size());
    // New records go to the head, so FinePOSes lists the newest first. The raw links stay good
    // when the vector grows, since it moves the unique_ptrs and not the records.
    record->nextFinePOS = finePOSes_;
    finePOSes_ = record.get();
    finePOSRecords_.push_back(std::move(record));
    return HandleOf(*finePOSes_);
}

// A handle of another entry, an unknown id or a record already removed is ignored. The weights are
// reset first, while the record still stands, then the entry's list and the chain of forms let go
// of it before it is freed.
void EntryRep_EX_Temporary::RemoveFinePOS(const FinePOS_EX& finePOS) {
    if (finePOS.EntryRep() != this || finePOS.Id() >= finePOSRecords_.size() || !finePOSRecords_[finePOS.Id()]) return;
    TemporaryFinePOSRecord* record = finePOSRecords_[finePOS.Id()].get();
    if (TempDict_EX_DictionaryLearningInterface* learning = Learning()) {
        learning->ResetWeightsOfFinePOS(this, record->id);
    }
    TemporaryFinePOSRecord** link = &finePOSes_;
    while (*link != record) link = &(*link)->nextFinePOS;
    *link = record->nextFinePOS;
    // If this was a base form, the next form becomes the base but gets none of its paraphrases or
    // domain tags; those go with the record.
    Detach(record);
    DestroyFinePOS(record);
}

void EntryRep_EX_Temporary::DestroyFinePOS(TemporaryFinePOSRecord* record) {
    TempDict_EX_DictionaryLearningInterface* learning = Learning();
    for (TemporaryParaphraseRecord* pp = record->paraphrases; pp != nullptr;) {
        // Read now, because the record is freed before the loop moves on.
        TemporaryParaphraseRecord* next = pp->next;
        // Weights of a paraphrase that is gone could never be reached again.
        if (learning != nullptr) learning->ResetWeightsOfParaphrase(this, pp->id);
        DestroyParaphrase(pp);
        pp = next;
    }
    finePOSRecords_[record->id].reset();
}

void EntryRep_EX_Temporary::DestroyParaphrase(TemporaryParaphraseRecord* record) {
    paraphraseRecords_[record->id].reset();
}

FinePOS_EX EntryRep_EX_Temporary::BaseForm(FinePOSId fp) { return HandleOf(BaseRecord(fp)); }

// Puts the form right behind the base in its chain. A base in an entry of another kind of
// dictionary is refused, since its records cannot be linked.
void EntryRep_EX_Temporary::SetBaseForm(FinePOSId fp, const FinePOS_EX& base) {
    TemporaryFinePOSRecord* form = &FinePOSRecord(fp);
    auto* baseEntry = dynamic_cast<EntryRep_EX_Temporary*>(base.EntryRep());
    if (baseEntry == nullptr) throw NotSupportedOnDictionary<Dictionary_EX>(GetDictionary());
    TemporaryFinePOSRecord* target = &baseEntry->FinePOSRecord(base.Id());

    if (target == form->baseForm) return;
    // The form leaves its old chain first, and if it was a base its followers stay together
    // without it. In the chain A, B, C, giving A the base B first leaves B, C under B and then
    // makes B, A, C.
    Detach(form);
    // Naming itself leaves the form a base form of its own.
    if (target == form) return;
    // A target that is itself an inflected form is cut out of its chain and becomes a base; its
    // former relatives do not come along.
    if (!target->IsBaseForm()) Detach(target);
    form->baseForm = target;
    form->nextForm = target->nextForm;
    target->nextForm = form;
}

ForwardIterator<FinePOS_EX> EntryRep_EX_Temporary::InflectedForms(FinePOSId fp) {
    TemporaryFinePOSRecord& base = BaseRecord(fp);
    // The base comes out first, then its forms. The iterator holds base.owner because the base may
    // sit in another entry than this one.
    return ForwardIterator<FinePOS_EX>(new CFIteratorRep_EX_Temporary(base.owner, &base));
}

int EntryRep_EX_Temporary::POSCode(FinePOSId fp) { return FinePOSRecord(fp).posCode; }
void EntryRep_EX_Temporary::SetPOSCode(FinePOSId fp, int code) {
    // Keeps the low 16 bits: 65535 is read back as -1.
    FinePOSRecord(fp).posCode = static_cast<std::int16_t>(static_cast<std::uint16_t>(code));
}

bool EntryRep_EX_Temporary::FinePOSFlagA(FinePOSId fp) { return (FinePOSRecord(fp).flagsA & 0x01) != 0; }
void EntryRep_EX_Temporary::SetFinePOSFlagA(FinePOSId fp, bool value) {
    std::uint8_t& flags = FinePOSRecord(fp).flagsA;
    flags = static_cast<std::uint8_t>(value ? flags | 0x01 : flags & ~0x01);
}
// This flag is bit 0x02 of flagsA; SetFlagB writes to flagsB and does not touch it.
bool EntryRep_EX_Temporary::FinePOSFlagB(FinePOSId fp) { return (FinePOSRecord(fp).flagsA & 0x02) != 0; }
void EntryRep_EX_Temporary::SetFinePOSFlagB(FinePOSId fp, bool value) {
    std::uint8_t& flags = FinePOSRecord(fp).flagsA;
    flags = static_cast<std::uint8_t>(value ? flags | 0x02 : flags & ~0x02);
}

// Four bits hold -8 to 7. A value outside wraps: 8 is stored as 0x8 and read back as -8.
int EntryRep_EX_Temporary::Priority(FinePOSId fp) { return SignExtend(FinePOSRecord(fp).priority, 4); }
void EntryRep_EX_Temporary::SetPriority(FinePOSId fp, int priority) {
    FinePOSRecord(fp).priority = static_cast<std::uint8_t>(priority & 0x0F);
}

namespace {
constexpr std::uint8_t kDomainOnlyBit = 0x01;
constexpr std::uint8_t kHiddenFormBit = 0x02;
constexpr std::uint8_t kCannotBeginBit = 0x04;
constexpr std::uint8_t kCannotEndBit = 0x08;
constexpr std::uint8_t kCannotBeginAndEndBit = 0x10;
}  // namespace

void EntryRep_EX_Temporary::SetFlagB(FinePOSId fp, std::uint8_t bit, bool value) {
    std::uint8_t& flags = FinePOSRecord(fp).flagsB;
    flags = static_cast<std::uint8_t>(value ? flags | bit : flags & ~bit);
}

bool EntryRep_EX_Temporary::FinePOSDomainOnly(FinePOSId fp) { return (FinePOSRecord(fp).flagsB & kDomainOnlyBit) != 0; }
void EntryRep_EX_Temporary::SetFinePOSDomainOnly(FinePOSId fp, bool value) { SetFlagB(fp, kDomainOnlyBit, value); }
bool EntryRep_EX_Temporary::IsHiddenForm(FinePOSId fp) { return (FinePOSRecord(fp).flagsB & kHiddenFormBit) != 0; }
void EntryRep_EX_Temporary::SetHiddenForm(FinePOSId fp, bool value) { SetFlagB(fp, kHiddenFormBit, value); }
bool EntryRep_EX_Temporary::CannotBeginSentence(FinePOSId fp) {
    return (FinePOSRecord(fp).flagsB & kCannotBeginBit) != 0;
}
void EntryRep_EX_Temporary::SetCannotBeginSentence(FinePOSId fp, bool value) { SetFlagB(fp, kCannotBeginBit, value); }
bool EntryRep_EX_Temporary::CannotEndSentence(FinePOSId fp) { return (FinePOSRecord(fp).flagsB & kCannotEndBit) != 0; }
void EntryRep_EX_Temporary::SetCannotEndSentence(FinePOSId fp, bool value) { SetFlagB(fp, kCannotEndBit, value); }
bool EntryRep_EX_Temporary::CannotBeginAndEndSentence(FinePOSId fp) {
    return (FinePOSRecord(fp).flagsB & kCannotBeginAndEndBit) != 0;
}
void EntryRep_EX_Temporary::SetCannotBeginAndEndSentence(FinePOSId fp, bool value) {
    SetFlagB(fp, kCannotBeginAndEndBit, value);
}

bool EntryRep_EX_Temporary::ParaphraseDomainOnly(ParaphraseId pp) { return ParaphraseRecord(pp).domainOnly; }
void EntryRep_EX_Temporary::SetParaphraseDomainOnly(ParaphraseId pp, bool value) {
    ParaphraseRecord(pp).domainOnly = value;
}

std::int16_t EntryRep_EX_Temporary::ParaphraseWeight(ParaphraseId pp) { return ParaphraseRecord(pp).weight; }
std::int16_t EntryRep_EX_Temporary::FinePOSWeight(FinePOSId fp) { return FinePOSRecord(fp).weight; }
void EntryRep_EX_Temporary::SetParaphraseWeight(ParaphraseId pp, std::int16_t weight) {
    ParaphraseRecord(pp).weight = weight;
}
void EntryRep_EX_Temporary::SetFinePOSWeight(FinePOSId fp, std::int16_t weight) { FinePOSRecord(fp).weight = weight; }

void EntryRep_EX_Temporary::GrammarCodes(GrammarCodeFields& out, FinePOSId fp) {
    CopyCodes(out, FinePOSRecord(fp).grammarCodes);
}
void EntryRep_EX_Temporary::SetGrammarCodes(FinePOSId fp, const GrammarCodeFields& codes) {
    CopyCodes(FinePOSRecord(fp).grammarCodes, codes);
}
// The fields lie one after another, kGrammarCodeFieldSize bytes apart. The pointer is into the
// record, so it shows later changes and ends with the record.
const char* EntryRep_EX_Temporary::GrammarCodesPointer(FinePOSId fp) { return FinePOSRecord(fp).grammarCodes[0]; }

int EntryRep_EX_Temporary::DomainTagCount(FinePOSId fp) { return static_cast<int>(BaseRecord(fp).domainTags.size()); }
std::vector<DomainTag> EntryRep_EX_Temporary::DomainTags(FinePOSId fp) { return BaseRecord(fp).domainTags; }
void EntryRep_EX_Temporary::SetDomainTags(FinePOSId fp, const std::vector<DomainTag>& tags) {
    OwnBaseRecord(fp).domainTags = tags;
}

ForwardIterator<Paraphrase_EX> EntryRep_EX_Temporary::Paraphrases(FinePOSId fp) {
    TemporaryFinePOSRecord& base = BaseRecord(fp);
    return ForwardIterator<Paraphrase_EX>(new ParaphrasesInFinePOSIteratorRep_EX_Temporary(base.owner, base.paraphrases));
}

Paraphrase_EX EntryRep_EX_Temporary::AddParaphrase(FinePOSId fp) {
    TemporaryFinePOSRecord& owner = OwnBaseRecord(fp);
    auto record = std::make_unique<TemporaryParaphraseRecord>();
    record->owner = &owner;
    record->id = static_cast<ParaphraseId>(paraphraseRecords_.size());
    record->next = owner.paraphrases;
    owner.paraphrases = record.get();
    paraphraseRecords_.push_back(std::move(record));
    return HandleOf(*owner.paraphrases);
}

// Paraphrases of an inflected form hand out handles of the base's entry, so the call may have to
// be passed on. Where the owner is not a temporary entry, nothing happens.
void EntryRep_EX_Temporary::RemoveParaphrase(const Paraphrase_EX& paraphrase) {
    if (paraphrase.EntryRep() != this) {
        // Paraphrases belong to the entry of their fine POS.
        if (auto* owner = dynamic_cast<EntryRep_EX_Temporary*>(paraphrase.EntryRep())) owner->RemoveParaphrase(paraphrase);
        return;
    }
    if (paraphrase.Id() >= paraphraseRecords_.size() || !paraphraseRecords_[paraphrase.Id()]) return;
    TemporaryParaphraseRecord* record = paraphraseRecords_[paraphrase.Id()].get();
    TemporaryFinePOSRecord* owner = record->owner;
    // A fine POS that was given a base later still keeps its own paraphrases, out of reach of
    // Paraphrases; they cannot be removed while it is an inflected form.
    if (!owner->IsBaseForm()) throw CannotSetThatOnCF();
    if (TempDict_EX_DictionaryLearningInterface* learning = Learning()) {
        learning->ResetWeightsOfParaphrase(this, record->id);
    }
    TemporaryParaphraseRecord** link = &owner->paraphrases;
    while (*link != record) link = &(*link)->next;
    *link = record->next;
    DestroyParaphrase(record);
}

FinePOS_EX EntryRep_EX_Temporary::FinePOSOfParaphrase(ParaphraseId pp) { return HandleOf(*ParaphraseRecord(pp).owner); }

// Worked out anew at each call from the stored text, the conjugation class and the POS code of the
// owning fine POS, so a change to one of the three shows at once. The code is the owner's, also
// when the paraphrase was reached through an inflected form.
std::string EntryRep_EX_Temporary::Translation(ParaphraseId pp) {
    TemporaryParaphraseRecord& record = ParaphraseRecord(pp);
    return InflectJapaneseForPOS(record.storedTranslation, ConjugationClass(pp), record.owner->posCode);
}

void EntryRep_EX_Temporary::SetTranslation(ParaphraseId, const std::string&) {}

std::string EntryRep_EX_Temporary::StoredTranslation(ParaphraseId pp) { return ParaphraseRecord(pp).storedTranslation; }
void EntryRep_EX_Temporary::SetStoredTranslation(ParaphraseId pp, const std::string& text) {
    ParaphraseRecord(pp).storedTranslation = text;
}

namespace {
// One number holds two signed fields: the class in bits 0 to 9 (-512 to 511) and the condition in
// bits 10 to 12 (-4 to 3).
constexpr std::uint32_t kClassMask = 0x3FF;
constexpr int kConditionShift = 10;
constexpr std::uint32_t kConditionMask = 0x7u << kConditionShift;
}  // namespace

int EntryRep_EX_Temporary::ConjugationClass(ParaphraseId pp) {
    return SignExtend(ParaphraseRecord(pp).classAndCondition & kClassMask, 10);
}
void EntryRep_EX_Temporary::SetConjugationClass(ParaphraseId pp, int conjugationClass) {
    std::uint32_t& packed = ParaphraseRecord(pp).classAndCondition;
    // The class is masked before it goes in; without that a negative one would set the condition
    // bits as well.
    packed = (packed & ~kClassMask) | (static_cast<std::uint32_t>(conjugationClass) & kClassMask);
}

int EntryRep_EX_Temporary::UsageCondition(ParaphraseId pp) {
    return SignExtend((ParaphraseRecord(pp).classAndCondition & kConditionMask) >> kConditionShift, 3);
}
void EntryRep_EX_Temporary::SetUsageCondition(ParaphraseId pp, int condition) {
    std::uint32_t& packed = ParaphraseRecord(pp).classAndCondition;
    // -1 shifted and masked is 0x1C00; reading takes 7 from it, and (7 ^ 4) - 4 is -1 again.
    packed = (packed & ~kConditionMask) | ((static_cast<std::uint32_t>(condition) << kConditionShift) & kConditionMask);
}

std::int32_t EntryRep_EX_Temporary::TranslationKey(ParaphraseId pp) { return ParaphraseRecord(pp).translationKey; }
void EntryRep_EX_Temporary::SetTranslationKey(ParaphraseId pp, std::int32_t key) {
    ParaphraseRecord(pp).translationKey = key;
}

void EntryRep_EX_Temporary::SemanticSlots(SemanticSlot (&out)[3], ParaphraseId pp) {
    TemporaryParaphraseRecord& record = ParaphraseRecord(pp);
    // Assign takes over the three flag bits and the lists, so higher flag bits already in out
    // stay.
    for (int i = 0; i < 3; ++i) out[i].Assign(record.slots[i]);
}
void EntryRep_EX_Temporary::SetSemanticSlots(ParaphraseId pp, const SemanticSlot (&slots)[3]) {
    TemporaryParaphraseRecord& record = ParaphraseRecord(pp);
    for (int i = 0; i < 3; ++i) record.slots[i].Assign(slots[i]);
}
const SemanticSlot* EntryRep_EX_Temporary::SemanticSlotsPointer(ParaphraseId pp) { return ParaphraseRecord(pp).slots; }

DomainSet EntryRep_EX_Temporary::ParaphraseDomains(ParaphraseId pp) {
    return ParaphraseRecord(pp).domains.value_or(DomainSet{});
}
void EntryRep_EX_Temporary::SetParaphraseDomains(ParaphraseId pp, const DomainSet& domains) {
    std::optional<DomainSet>& stored = ParaphraseRecord(pp).domains;
    stored.reset();
    // An empty set is kept as no set, so ParaphraseDomains gives an empty one back and
    // ParaphraseDomainsPointer gives null.
    if (!domains.IsEmpty()) stored = domains;
}
// The pointer is good until the domains are set again or the paraphrase is removed.
const DomainSet* EntryRep_EX_Temporary::ParaphraseDomainsPointer(ParaphraseId pp) {
    std::optional<DomainSet>& stored = ParaphraseRecord(pp).domains;
    return stored ? &*stored : nullptr;
}

std::string EntryRep_EX_Temporary::CaseFrameRules(ParaphraseId pp) { return ParaphraseRecord(pp).caseFrameRules; }
void EntryRep_EX_Temporary::SetCaseFrameRules(ParaphraseId pp, const std::string& rules) {
    ParaphraseRecord(pp).caseFrameRules = rules;
}

}  // namespace mv
