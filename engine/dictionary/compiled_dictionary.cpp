/*
 * Serves look-ups straight from a mapped dictionary file, following offsets from table to record
 * instead of unpacking the file first. The constructor checks the header and the extent of the
 * main tables; after that a search narrows the sorted headword column by first and second byte,
 * halves what is left, and wraps the entry offsets it finds. Readings and translations are known
 * by the offsets of their records, whose bit fields are decoded at each call. The byte tables and
 * the named interfaces are made on first use, under a lock, and kept. Calls that would change the
 * dictionary throw.
 */
#include "engine/dictionary/compiled_dictionary.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/dictionary/compiled_learning_interface.h"
#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/iterator_reps.h"
#include "engine/dictionary/japanese_inflection.h"
#include "engine/dictionary/sjis_compare.h"
#include "engine/dictionary/word_list_lookups.h"

namespace mv {
namespace {

// Reading records (seven words).
constexpr int kFinePOSEntryWord = 0;
// The low 16 bits are a signed weight.
constexpr int kFinePOSWeightWord = 1;
// The offset of the grammar codes shares this word with the flags, whose bit positions come from
// the format.
constexpr int kFinePOSFlagsWord = 2;
// Bits 0 to 14 are the part-of-speech code and bits 15 to 20 the number of translations.
constexpr int kFinePOSCodeWord = 3;
constexpr int kFinePOSLinkWord = 4;  // base form (inflected) or translation array (base)
// Holds the domain tags' offset if the reading has tags, otherwise the link to the next inflected
// form; when both exist the link moves to word 6.
constexpr int kFinePOSExtraWord = 5;

// Translation records (four words, then the optional ones).
constexpr int kParaphraseKeyWord = 0;
// Offset of the reading that the translation is stored under.
constexpr int kParaphraseOwnerWord = 1;
// The text's offset, with the three presence bits below in the same word.
constexpr int kParaphraseTextWord = 2;
// From the low end: 16 bits of weight, 9 of conjugation class, 2 of usage condition and 1 for
// domain-only.
constexpr int kParaphraseValuesWord = 3;
// The order of these three bits is also the order of the optional words in the record, which
// OptionalWord relies on.
constexpr int kSemanticSlotsBit = 25;
constexpr int kCaseFrameBit = 26;
constexpr int kDomainSetBit = 27;

// CopyCode adds a NUL after at most this many bytes, so a field that receives a code must have
// room for 101.
constexpr std::size_t kMaxCodeLength = 100;
// Seven words of four bytes; CFIteratorRep uses it to bound the length of a chain of forms.
constexpr std::size_t kFinePOSRecordSize = 28;
// The reader works on copies of the text; longer texts are beyond its limit.
constexpr std::size_t kLookupBufferSize = 1024;

// A single read may deliver less than was asked for, so it is repeated until the buffer is full.
// An interrupted call is tried again; the end of the file before that point counts as failure.
bool ReadFully(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Copies at most limit bytes of a text that is terminated inside its field.
void CopyCode(char* out, const char* field, std::size_t fieldSize) {
    // The length is bounded by the field, so a code that fills its field to the last byte does not
    // run on into the next one.
    std::size_t length = ::strnlen(field, std::min(fieldSize, kMaxCodeLength));
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// The codes stand side by side in fields of equal width: at a width of 25, code 2 starts at byte
// 50. The whole block is requested at once, before the first code is copied.
void ReadFixedCodeFields(const CompiledView& view, std::uint32_t offset, std::size_t fieldSize, GrammarCodeFields& out) {
    const char* block = reinterpret_cast<const char*>(view.Bytes(offset, fieldSize * kGrammarCodeCount));
    for (int i = 0; i < kGrammarCodeCount; ++i) CopyCode(out[i], block + i * fieldSize, fieldSize);
}

template <class Format>
using Dict = CompiledDictionaryRep<Format>;

// ---- iterators ----

// The dictionary's entries in its own order (the entry list).
template <class Format>
class EntryIteratorRep final : public BidirectionalIteratorRep_<Entry_EX> {
public:
    EntryIteratorRep(Dict<Format>* dictionary, std::uint32_t position) : dictionary_(dictionary), position_(position) {}

    BidirectionalIteratorRep_* Clone() const override { return new EntryIteratorRep(*this); }
    Entry_EX Current() const override { return dictionary_->MakeEntry(dictionary_->EntryListWord(position_)); }
    // Stepping past either end leaves the position where it is.
    void Next() override {
        if (!AtEnd()) ++position_;
    }
    void Previous() override {
        if (position_ > 0) --position_;
    }
    // Iterators over different dictionaries are never the same, even at equal positions.
    bool IsSame(const BidirectionalIteratorRep_& other) const override {
        auto* same = dynamic_cast<const EntryIteratorRep*>(&other);
        return same != nullptr && same->dictionary_ == dictionary_ && same->position_ == position_;
    }
    bool AtStart() const override { return position_ == 0; }
    // A 0 word ends the list before entryCount is reached, so the count is only an upper limit.
    bool AtEnd() const override {
        return position_ >= dictionary_->Header().entryCount || dictionary_->EntryListWord(position_) == 0;
    }

private:
    Dict<Format>* dictionary_;
    std::uint32_t position_;
};

// The rows of the index whose headwords begin with a prefix, found as it goes.
template <class Format>
class LookupByPrefixOnDemandIteratorRep final : public ForwardIteratorRep_<Entry_EX> {
public:
    // The row must be the lower bound of the prefix. If that row does not match, the iterator is
    // at its end from the start.
    LookupByPrefixOnDemandIteratorRep(Dict<Format>* dictionary, std::string prefix, std::uint32_t row)
        : dictionary_(dictionary), prefix_(std::move(prefix)), row_(row), end_(dictionary->Header().rowCount) {
        Settle();
    }

    ForwardIteratorRep_* Clone() const override { return new LookupByPrefixOnDemandIteratorRep(*this); }
    Entry_EX Current() const override { return dictionary_->MakeEntry(dictionary_->RowEntry(row_)); }
    void Next() override {
        if (row_ < end_) {
            ++row_;
            Settle();
        }
    }
    // Only the row is compared, which is enough to tell positions apart within one dictionary.
    bool IsSame(const ForwardIteratorRep_& other) const override {
        auto* same = dynamic_cast<const LookupByPrefixOnDemandIteratorRep*>(&other);
        return same != nullptr && same->row_ == row_;
    }
    bool AtEnd() const override { return row_ >= end_; }

private:
    // The rows are sorted, so those sharing a prefix stand together and the first one that differs
    // means there are no more. Jumping to end_ makes AtEnd a plain comparison.
    void Settle() {
        if (row_ < end_ && StrNICmpSJIS(dictionary_->RowHeadword(row_), prefix_.c_str(), prefix_.size()) != 0) {
            row_ = end_;
        }
    }

    Dict<Format>* dictionary_;
    std::string prefix_;
    std::uint32_t row_;
    std::uint32_t end_;
};

// A position in an array of record offsets (readings of an entry or
// translations of a reading); each element carries the given entry.
template <class Format, class Element>
class CompiledDictArrayBasedForwardIterator final : public ForwardIteratorRep_<Element> {
public:
    // The view's address is kept, not a copy, so the view has to outlive the iterator and its
    // clones. With a count of 0 the iterator starts at its end and the array offset is never
    // followed.
    CompiledDictArrayBasedForwardIterator(EntryRep_EX* entry, const CompiledView& view, std::uint32_t array,
                                          std::uint32_t count)
        : entry_(entry), view_(&view), array_(array), position_(0), end_(count) {
        // The whole array must lie in the file before anything is delivered.
        view.Need(array, std::uint64_t{count} * 4);
    }

    ForwardIteratorRep_<Element>* Clone() const override { return new CompiledDictArrayBasedForwardIterator(*this); }
    // Each element is a four-byte offset, so position 3 is read at array_ + 12. Widening the
    // position keeps the sum from wrapping at 32 bits.
    Element Current() const override { return Element(entry_.Get(), view_->U32(array_ + std::uint64_t{position_} * 4)); }
    void Next() override {
        if (position_ < end_) ++position_;
    }
    bool IsSame(const ForwardIteratorRep_<Element>& other) const override {
        auto* same = dynamic_cast<const CompiledDictArrayBasedForwardIterator*>(&other);
        return same != nullptr && same->array_ == array_ && same->position_ == position_;
    }
    bool AtEnd() const override { return position_ >= end_; }

private:
    SharedRepHandle<EntryRep_EX> entry_;
    const CompiledView* view_;
    std::uint32_t array_;
    std::uint32_t position_;
    std::uint32_t end_;
};

// A base form followed by the chain of its inflected forms; each element
// carries the entry of its own record.
template <class Format>
class CFIteratorRep final : public ForwardIteratorRep_<FinePOS_EX> {
public:
    // The number of steps allowed is the number of whole records that could fit in the file: 2800
    // bytes allow 100 steps, and the next one is taken as a loop.
    CFIteratorRep(Dict<Format>* dictionary, std::uint32_t first)
        : dictionary_(dictionary), record_(first), stepsLeft_(dictionary->View().Size() / kFinePOSRecordSize) {}

    ForwardIteratorRep_* Clone() const override { return new CFIteratorRep(*this); }
    FinePOS_EX Current() const override {
        // The mask strips the priority and the flags that share word 0 with the entry's offset.
        std::uint32_t entry = dictionary_->View().U32(record_) & kOffsetMask;
        return FinePOS_EX(new CompiledEntryRep<Format>(dictionary_, entry), record_);
    }
    void Next() override {
        if (record_ == 0) return;
        const CompiledView& view = dictionary_->View();
        std::uint32_t flags = view.U32(record_ + 4 * kFinePOSFlagsWord);
        // The last form of a chain lacks this flag; record 0 then stands for the end.
        if (!((flags >> Format::kHasNextFormBit) & 1u)) {
            record_ = 0;
            return;
        }
        // A file cannot hold more distinct records than this: a longer chain
        // loops, and a loop would never end.
        if (stepsLeft_-- == 0) CompiledView::Corrupt();
        // Domain tags, when present, take word 5 and push the link to word 6, so reading word 5
        // regardless would follow the tags as if they were a form.
        int word = ((flags >> Format::kHasDomainTagsBit) & 1u) ? kFinePOSExtraWord + 1 : kFinePOSExtraWord;
        record_ = view.U32(record_ + 4 * word);
        // The flag announced another form, and a link of 0 would look like an ordinary end of the
        // chain, so it is reported as damage.
        if (record_ == 0) CompiledView::Corrupt();
    }
    bool IsSame(const ForwardIteratorRep_& other) const override {
        auto* same = dynamic_cast<const CFIteratorRep*>(&other);
        return same != nullptr && same->record_ == record_;
    }
    bool AtEnd() const override { return record_ == 0; }

private:
    Dict<Format>* dictionary_;
    std::uint32_t record_;  // 0 past the end
    std::size_t stepsLeft_;
};

// ---- named interfaces ----

template <class Format>
class MiscDictInfoIface final : public MiscelaneousDictionaryInfoInterface_ {
public:
    explicit MiscDictInfoIface(Dict<Format>* dictionary) : dictionary_(dictionary) {}
    int NumberOfEntries() override { return static_cast<int>(dictionary_->Header().entryCount); }
    int FileSize() override { return static_cast<int>(dictionary_->View().Size()); }
    bool IsModifiable() override { return false; }

private:
    Dict<Format>* dictionary_;
};

template <class Format>
class AlmightyIdiomIface final : public AlmightyIdiomInterface_ {
public:
    explicit AlmightyIdiomIface(Dict<Format>* dictionary) : dictionary_(dictionary) {}

    // Reads a kind's list the first time it is asked for and keeps it. The pointer stays good for
    // the life of this object, because a filled list is not changed again and the array holding
    // the lists does not move.
    const std::vector<IdiomRecord>* IdiomsOfKind(int kind) override {
        // A kind out of range gives null, while a kind without idioms gives a pointer to an empty
        // list.
        if (kind < 0 || kind >= kIdiomKindCount) return nullptr;
        std::lock_guard guard(lock_);
        std::optional<std::vector<IdiomRecord>>& kept = lists_[kind];
        // If reading throws on a damaged table nothing is kept, and the next call reads again.
        if (!kept) kept = Read(kind);
        return &*kept;
    }

private:
    std::vector<IdiomRecord> Read(int kind) const {
        const CompiledView& view = dictionary_->View();
        // The table has an 8-byte row for each kind, the offset of its items and then their
        // number, so the row of kind 2 begins at byte 16.
        std::uint64_t row = std::uint64_t{dictionary_->Header().idiomTable} + 8 * kind;
        std::uint32_t items = view.U32(row);
        std::uint32_t count = view.U32(row + 4);
        // Checked before memory is reserved, so that a damaged count fails here instead of asking
        // for a huge block.
        view.Need(items, std::uint64_t{count} * 8);
        std::vector<IdiomRecord> list;
        list.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t item = std::uint64_t{items} + 8 * i;
            // An item is 8 bytes: the offset of its text and a signed number.
            list.push_back({view.CString(view.U32(item)), static_cast<std::int32_t>(view.U32(item + 4))});
        }
        return list;
    }

    Dict<Format>* dictionary_;
    // Guards lists_, since two threads may ask for the same kind at once.
    std::mutex lock_;
    std::array<std::optional<std::vector<IdiomRecord>>, kIdiomKindCount> lists_;
};

template <class Format>
class GrammaticalFormIface final : public GrammaticalFormWordsInterface_ {
public:
    explicit GrammaticalFormIface(Dict<Format>* dictionary) : dictionary_(dictionary) {}

    // Folds the word's ASCII letters and then searches the listed forms by halves. This needs the
    // table to be sorted in the order of StrICmpSJIS.
    bool Contains(const char* word) override {
        std::string lowered(word);
        for (std::size_t i = 0; i < lowered.size(); ++i) {
            auto c = static_cast<unsigned char>(lowered[i]);
            // The trail byte of a Shift-JIS character can have the value of an ASCII capital;
            // folding it would turn the character into another one, so both bytes are passed over.
            if (IsSjisLeadByte(c)) {
                ++i;
                continue;
            }
            lowered[i] = static_cast<char>(FoldAsciiUpper(c));
        }
        const CompiledView& view = dictionary_->View();
        const CompiledHeader& header = dictionary_->Header();
        std::uint32_t low = 0;
        // With a count of 0 the loop never runs and the table's offset, which the constructor
        // leaves unchecked in that case, is not used.
        std::uint32_t high = header.grammaticalFormCount;
        while (low < high) {
            std::uint32_t middle = low + (high - low) / 2;
            const char* listed = view.CString(view.U32(std::uint64_t{header.grammaticalForms} + 4 * middle));
            int order = StrICmpSJIS(listed, lowered.c_str());
            if (order == 0) return true;
            if (order < 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return false;
    }

private:
    Dict<Format>* dictionary_;
};

}  // namespace

// ---- the dictionary ----

template <class Format>
CompiledDictionaryRep<Format>::CompiledDictionaryRep(int fd) : file_(fd) {
    // The header is read in the ordinary way first, so that a file of another kind is refused
    // before anything is mapped.
    unsigned char header[Format::kHeaderSize];
    if (::lseek(fd, 0, SEEK_SET) != 0 || !ReadFully(fd, header, sizeof header)) CompiledView::Corrupt();
    // The unused tail is zero in both the initialiser and strncpy, so the comparison covers the
    // padding of the field as well as its text.
    char expected[kFormatTextSize] = {};
    std::strncpy(expected, Format::kFormatText, sizeof expected);
    if (std::memcmp(header, expected, kFormatTextSize) != 0) CompiledView::Corrupt();

    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < static_cast<off_t>(Format::kHeaderSize)) CompiledView::Corrupt();
    fileSize_ = static_cast<std::size_t>(end);
    // From here on the fields are read through the view, which is set to the mapping's own address
    // and size.
    mapping_ = SharedMapping(fd, fileSize_);
    view_ = CompiledView(mapping_->Data(), mapping_->Size());

    using namespace compiled_header;
    header_.number = view_.U16(kNumber);
    // The mask keeps only the offset part of each table word.
    header_.entryList = view_.U32(kEntryList) & kOffsetMask;
    header_.entryCount = view_.U32(kEntryCount);
    header_.entryColumn = view_.U32(kEntryColumn) & kOffsetMask;
    header_.rowCount = view_.U32(kRowCount);
    header_.idiomTable = view_.U32(kIdiomTable) & kOffsetMask;
    header_.headwordColumn = view_.U32(kHeadwordColumn) & kOffsetMask;
    header_.grammaticalForms = view_.U32(kGrammaticalForms) & kOffsetMask;
    header_.grammaticalFormCount = view_.U32(kGrammaticalFormCount);
    header_.domains = Format::HeaderDomains(view_);
    // These tables are required. The idiom table and the grammatical forms may be absent, and are
    // tested where they are used.
    if (header_.entryList == 0 || view_.U32(compiled_header::kMagic) != Format::kMagic ||
        header_.headwordColumn == 0 || header_.entryColumn == 0) {
        CompiledView::Corrupt();
    }
    // The tables that every look-up walks must lie inside the file.
    view_.Need(header_.entryList, std::uint64_t{header_.entryCount} * 4);
    // The counts are widened before they are multiplied: 0x40000000 rows times 4 would wrap to 0
    // in 32 bits and pass the check.
    view_.Need(header_.entryColumn, std::uint64_t{header_.rowCount} * 4);
    view_.Need(header_.headwordColumn, std::uint64_t{header_.rowCount} * 4);
    if (header_.grammaticalFormCount != 0) {
        view_.Need(header_.grammaticalForms, std::uint64_t{header_.grammaticalFormCount} * 4);
    }
    // This covers only the rows, 8 bytes for each kind; the item lists they lead to are checked
    // when a kind is first read.
    if (header_.idiomTable != 0) view_.Need(header_.idiomTable, 8 * kIdiomKindCount);
}

template <class Format>
CompiledDictionaryRep<Format>::~CompiledDictionaryRep() = default;

// The exception carries a handle to this dictionary, so whoever catches it can tell which one
// refused.
template <class Format>
void CompiledDictionaryRep<Format>::ThrowReadOnly() {
    throw NotSupportedOnReadOnlyDictionary<Dictionary_EX>(Dictionary_EX(this));
}

template <class Format>
void CompiledDictionaryRep<Format>::SetDictionaryNumber(std::uint16_t) {
    ThrowReadOnly();
}

template <class Format>
void CompiledDictionaryRep<Format>::SetSubjectDomains(const DomainSet&) {
    ThrowReadOnly();
}

template <class Format>
Entry_EX CompiledDictionaryRep<Format>::AddEntry(const std::string&) {
    throw NotSupportedOnReadOnlyDictionary<Dictionary_EX>(Dictionary_EX(this));
}

template <class Format>
void CompiledDictionaryRep<Format>::RemoveEntry(const Entry_EX&) {
    ThrowReadOnly();
}

template <class Format>
Entry_EX CompiledDictionaryRep<Format>::MakeEntry(std::uint32_t entryOffset) {
    return Entry_EX(new CompiledEntryRep<Format>(this, entryOffset));
}

template <class Format>
const char* CompiledDictionaryRep<Format>::RowHeadword(std::uint32_t row) const {
    // The column holds offsets, not text, so a headword takes two reads. Row r here and row r in
    // RowEntry belong together.
    return view_.CString(view_.U32(std::uint64_t{header_.headwordColumn} + 4 * std::uint64_t{row}));
}

template <class Format>
std::uint32_t CompiledDictionaryRep<Format>::RowEntry(std::uint32_t row) const {
    return view_.U32(std::uint64_t{header_.entryColumn} + 4 * std::uint64_t{row});
}

template <class Format>
std::uint32_t CompiledDictionaryRep<Format>::EntryListWord(std::uint32_t position) const {
    // A position past the count gives 0, the same word that ends a list early, so both read as the
    // end.
    if (position >= header_.entryCount) return 0;
    return view_.U32(std::uint64_t{header_.entryList} + 4 * std::uint64_t{position});
}

namespace {

// Measures a table the first time it is wanted, on whichever thread wants it
// first; its state after.
template <class Measure>
std::uint8_t MeasureOnce(std::atomic<std::uint8_t>& state, std::mutex& lock, Measure measure) {
    // State 0 means not measured yet, 1 ready and 2 unusable. A table found damaged stays at 2 and
    // is not measured again.
    std::lock_guard guard(lock);
    // Read again under the lock, because another thread may have finished measuring while this one
    // waited for it.
    std::uint8_t now = state.load(std::memory_order_relaxed);
    if (now == 0) {
        now = measure() ? 1 : 2;
        // The release store comes after the table is filled and pairs with the acquire load in
        // LowerBound: a thread that sees 1 also sees the finished rows.
        state.store(now, std::memory_order_release);
    }
    return now;
}

}  // namespace

template <class Format>
bool CompiledDictionaryRep<Format>::MeasureFirstBytes() const {
    // Rows are in folded order, so the folded first bytes never go down.
    const auto firstByte = [this](std::uint32_t row) {
        return FoldAsciiUpper(static_cast<unsigned char>(RowHeadword(row)[0]));
    };
    // A failure part of the way through leaves the array half filled; the false result sets the
    // state to 2, and LowerBound then does not look at it.
    try {
        // Slot b gets the first row whose folded first byte is not below b, so the rows for b run
        // from slot b up to, but not including, slot b + 1. For the headwords apple, ball, bat and
        // cat, the slots of the folded letters a to d hold 0, 1, 3 and 4.
        std::uint32_t from = 0;
        for (unsigned b = 0; b < 256; ++b) {
            // The boundaries never go down, so each search can begin where the last one ended.
            std::uint32_t low = from;
            std::uint32_t high = header_.rowCount;
            while (low < high) {
                // Written this way because low + high could overflow 32 bits.
                const std::uint32_t middle = low + (high - low) / 2;
                if (firstByte(middle) < b) low = middle + 1;
                else high = middle;
            }
            firstByteRows_[b] = from = low;
        }
        // The extra slot gives byte 255 an upper limit like the other bytes, so b + 1 is always a
        // valid index.
        firstByteRows_[256] = header_.rowCount;
        return true;
    } catch (const CorruptDictionary&) {
        // A damaged headword column: every search keeps to the whole column,
        // failing only where it reads the damage.
        return false;
    }
}

// Splits the rows of one first byte by their second byte. firstByteRows_ must be ready, and first
// must not be 0, since an empty headword has no second byte to read.
template <class Format>
bool CompiledDictionaryRep<Format>::MeasureSecondBytes(unsigned first) const {
    // After a lead byte the trail byte compares as it is.
    const bool lead = IsSjisLeadByte(static_cast<unsigned char>(first));
    const auto secondByte = [this, lead](std::uint32_t row) {
        // In a headword of one byte this is the closing NUL, so such rows come under 0, ahead of
        // the longer ones.
        const auto c = static_cast<unsigned char>(RowHeadword(row)[1]);
        return lead ? c : FoldAsciiUpper(c);
    };
    try {
        // Filled in a block of its own and handed over only when complete, so an exception leaves
        // no partial table. Only first bytes that are searched for ever cost this memory.
        auto rows = std::make_unique<std::array<std::uint32_t, 257>>();
        const std::uint32_t end = firstByteRows_[first + 1];
        std::uint32_t from = firstByteRows_[first];
        for (unsigned c = 0; c < 256; ++c) {
            std::uint32_t low = from;
            std::uint32_t high = end;
            while (low < high) {
                // The search stays inside the rows of this first byte, between the two limits
                // taken from the first table.
                const std::uint32_t middle = low + (high - low) / 2;
                if (secondByte(middle) < c) low = middle + 1;
                else high = middle;
            }
            (*rows)[c] = from = low;
        }
        (*rows)[256] = end;
        secondByteRows_[first] = std::move(rows);
        return true;
    } catch (const CorruptDictionary&) {
        // As for the first bytes: the search keeps to the first byte's rows.
        return false;
    }
}

// Finds the first row whose headword, compared over the text's length only, is not below the text,
// or rowCount if there is none. Rows that begin with the text form one block from there on, and
// Lookup counts on exact matches standing at the front of it.
template <class Format>
std::uint32_t CompiledDictionaryRep<Format>::LowerBound(const std::string& text) const {
    // The whole column is the starting range; the byte tables only shorten the search and do not
    // change its result.
    std::uint32_t low = 0;
    std::uint32_t high = header_.rowCount;
    std::uint8_t firstBytes = firstBytesState_.load(std::memory_order_acquire);
    if (firstBytes == 0) firstBytes = MeasureOnce(firstBytesState_, measureLock_, [this] { return MeasureFirstBytes(); });
    // An empty text has no first byte to look up; it compares equal to every row over zero bytes,
    // so the search ends at row 0.
    if (firstBytes == 1 && !text.empty()) {
        // Rows of a lower first byte compare below the text, of a higher one above.
        const unsigned b = FoldAsciiUpper(static_cast<unsigned char>(text[0]));
        // If no headword begins with b the two limits are equal, the loop below does not run, and
        // the row returned is the place where such a headword would stand.
        low = firstByteRows_[b];
        high = firstByteRows_[b + 1];
        // The test for an empty range also avoids building a second table for a byte that starts
        // no headword.
        if (text.size() >= 2 && low < high) {
            std::uint8_t secondBytes = secondBytesState_[b].load(std::memory_order_acquire);
            if (secondBytes == 0)
                secondBytes = MeasureOnce(secondBytesState_[b], measureLock_, [this, b] { return MeasureSecondBytes(b); });
            if (secondBytes == 1) {
                const auto& rows = secondByteRows_[b];
                // Folded by the same rule as in MeasureSecondBytes, including the exception for
                // trail bytes; otherwise the index would pick the wrong slot.
                const auto second = static_cast<unsigned char>(text[1]);
                const unsigned c = IsSjisLeadByte(static_cast<unsigned char>(text[0])) ? second : FoldAsciiUpper(second);
                low = (*rows)[c];
                high = (*rows)[c + 1];
            }
        }
    }
    // With apple, ball, bat and cat, the text bat leaves rows 1 and 2: row 2 is not below it, row
    // 1 is, and the search stops at 2.
    while (low < high) {
        std::uint32_t middle = low + (high - low) / 2;
        if (StrNICmpSJIS(RowHeadword(middle), text.c_str(), text.size()) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

template <class Format>
ForwardIterator<Entry_EX> CompiledDictionaryRep<Format>::Lookup(const char* text, unsigned length,
                                                                MaybeAnyLongerCallback* callback) {
    if (length >= kLookupBufferSize) return ForwardIterator<Entry_EX>();
    // length is an upper limit; a NUL before it ends the word sooner.
    std::string word(text, ::strnlen(text, length));
    std::uint32_t row = LowerBound(word);
    // Every headword sorts below the word, so none begins with it either and the callback has
    // nothing to hear.
    if (row >= header_.rowCount) return ForwardIterator<Entry_EX>();

    std::vector<Entry_EX> found;
    // Equal headwords are neighbours, so the first difference ends the run. The comparison ignores
    // letter case, and headwords that differ only in case come back together.
    for (std::uint32_t r = row; r < header_.rowCount && StrICmpSJIS(RowHeadword(r), word.c_str()) == 0; ++r) {
        found.push_back(MakeEntry(RowEntry(r)));
    }
    if (!found.empty()) {
        // After an exact match the callback is told without looking whether a longer headword
        // exists, as the call promises no more than a possibility.
        if (callback != nullptr) callback->MaybeAnyLonger();
        return MakeForwardIterator(std::move(found));
    }
    // Nothing matched exactly, but the row found begins with the word, so a longer text could
    // still match.
    if (callback != nullptr && StrNICmpSJIS(RowHeadword(row), word.c_str(), word.size()) == 0) {
        callback->MaybeAnyLonger();
    }
    return ForwardIterator<Entry_EX>();
}

template <class Format>
ForwardIterator<Entry_EX> CompiledDictionaryRep<Format>::LookupByPrefix(const std::string& prefix) {
    if (prefix.size() >= kLookupBufferSize) return ForwardIterator<Entry_EX>();
    // Cuts the prefix at its first NUL, so that its size agrees with the text the comparisons see.
    std::string text(prefix.c_str());
    std::uint32_t row = LowerBound(text);
    if (row >= header_.rowCount) return ForwardIterator<Entry_EX>();
    return ForwardIterator<Entry_EX>(new LookupByPrefixOnDemandIteratorRep<Format>(this, std::move(text), row));
}

template <class Format>
BidirectionalIterator<Entry_EX> CompiledDictionaryRep<Format>::AllEntries() {
    return BidirectionalIterator<Entry_EX>(new EntryIteratorRep<Format>(this, 0));
}

template <class Format>
BidirectionalIterator<Entry_EX> CompiledDictionaryRep<Format>::AllEntriesAtEnd() {
    // Stands on the terminating word (or the first 0 word before it).
    std::uint32_t position = 0;
    while (position < header_.entryCount && EntryListWord(position) != 0) ++position;
    return BidirectionalIterator<Entry_EX>(new EntryIteratorRep<Format>(this, position));
}

template <class Format>
BidirectionalIterator<Entry_EX> CompiledDictionaryRep<Format>::IteratorAtEntry(const Entry_EX& entry) {
    // Walks the list from the beginning, so the cost grows with the entry's position. An entry
    // that is not in this dictionary leaves the iterator at the end.
    BidirectionalIterator<Entry_EX> it = AllEntries();
    while (!it.AtEnd() && !it.Current().IsSameEntry(entry)) it.Next();
    return it;
}

// Makes an interface the first time its name is asked for and gives the same object to later
// callers. The dictionary owns it, so callers must not delete it or use it after the dictionary is
// gone.
template <class Format>
DictionaryInterface_* CompiledDictionaryRep<Format>::GetInterfaceByName(const std::string& name) {
    std::lock_guard guard(interfacesLock_);
    auto kept = interfaces_.find(name);
    if (kept != interfaces_.end()) return kept->second.get();

    std::unique_ptr<DictionaryInterface_> made;
    if (name == interface_names::kLearning) {
        made = MakeCompiledLearningInterface();
    } else if (name == interface_names::kMiscellaneousInfo) {
        made = std::make_unique<MiscDictInfoIface<Format>>(this);
    } else if (name == interface_names::kAlmightyIdiom) {
        // Without an idiom table nothing is made and the caller gets null.
        if (header_.idiomTable != 0) made = std::make_unique<AlmightyIdiomIface<Format>>(this);
    } else if (name == interface_names::kGrammaticalFormWords) {
        made = std::make_unique<GrammaticalFormIface<Format>>(this);
    } else if (name == interface_names::kLowerCaseWords) {
        made = std::make_unique<LowerCaseWordsInterface_Lookup>(this);
    } else if (name == interface_names::kCannotBeginSent) {
        made = std::make_unique<CannotBeginSentInterface_Lookup>(this);
    } else if (name == interface_names::kCannotEndSent) {
        made = std::make_unique<CannotEndSentInterface_Lookup>(this);
    } else if (name == interface_names::kCannotBeginAndEndSent) {
        // A format without this flag answers null, as for an unknown name.
        if constexpr (Format::kHasBeginAndEndFlag) made = std::make_unique<CannotBeginAndEndSentInterface_Lookup>(this);
    } else if (name == interface_names::kCanUseUpPeriod) {
        made = std::make_unique<CanUseUpPeriodInterface_Lookup>(this);
    } else if (name == interface_names::kSingleWordsWithPeriods) {
        made = std::make_unique<SingleWordsWithPeriodsInterface_Lookup>(this);
    }
    // Null results are not kept; the same name is simply tried again at the next call.
    if (!made) return nullptr;
    // Taken before the move, which leaves made empty.
    DictionaryInterface_* result = made.get();
    interfaces_.emplace(name, std::move(made));
    return result;
}

// ---- entries ----

template <class Format>
std::uint32_t CompiledEntryRep<Format>::Word(std::uint32_t record, int word) const {
    // The record is a byte offset and the word counts units of four bytes: word 3 of the record at
    // 1000 is read at 1012.
    return View().U32(std::uint64_t{record} + 4 * static_cast<std::uint64_t>(word));
}

template <class Format>
Dictionary_EX CompiledEntryRep<Format>::GetDictionary() {
    return Dictionary_EX(dictionary_);
}

template <class Format>
const char* CompiledEntryRep<Format>::KeyPointer() {
    return View().CString(Word(entryOffset_, 0) & kOffsetMask);
}

template <class Format>
int CompiledEntryRep<Format>::KeyLength() {
    return static_cast<int>(std::strlen(KeyPointer()));
}

template <class Format>
void CompiledEntryRep<Format>::CopyKey(char* buffer, int size) {
    // strncpy pads a short key with zeros, but a key of size bytes or more fills the buffer
    // without a closing NUL, which the caller has to allow for.
    if (size > 0) std::strncpy(buffer, KeyPointer(), static_cast<std::size_t>(size));
}

template <class Format>
bool CompiledEntryRep<Format>::IsSameEntry(EntryRep_LangPair_<Entry_EX>* other) {
    // MakeEntry builds a new object at each call, so two objects can stand for one entry; the
    // dictionary and the offset decide, not the address.
    auto* same = dynamic_cast<CompiledEntryRep*>(other);
    return same != nullptr && same->dictionary_ == dictionary_ && same->entryOffset_ == entryOffset_;
}

template <class Format>
ForwardIterator<FinePOS_EX> CompiledEntryRep<Format>::FinePOSes() {
    // Word 0 holds the headword's offset and word 1 that of the reading array; the format works
    // out the number of readings from the two together.
    std::uint32_t word0 = Word(entryOffset_, 0);
    std::uint32_t word1 = Word(entryOffset_, 1);
    return ForwardIterator<FinePOS_EX>(new CompiledDictArrayBasedForwardIterator<Format, FinePOS_EX>(
        this, View(), word1 & kOffsetMask, Format::FinePOSCount(word0, word1)));
}

// The link word leads to the base form in an inflected reading but to the translation array in a
// base one, so the flag has to be tested before it is followed. Translations and domain tags are
// read from the record returned here.
template <class Format>
std::uint32_t CompiledEntryRep<Format>::BaseRecord(FinePOSId fp) const {
    if (Bit(fp, kFinePOSFlagsWord, Format::kIsInflectedBit)) return Word(fp, kFinePOSLinkWord);
    return fp;
}

template <class Format>
FinePOS_EX CompiledEntryRep<Format>::BaseForm(FinePOSId fp) {
    std::uint32_t base = BaseRecord(fp);
    // The base form may stand under another headword, as go does for went, so the entry is taken
    // from the base's own record and not from this object.
    std::uint32_t entry = Word(base, kFinePOSEntryWord) & kOffsetMask;
    return FinePOS_EX(new CompiledEntryRep(dictionary_, entry), base);
}

template <class Format>
ForwardIterator<FinePOS_EX> CompiledEntryRep<Format>::InflectedForms(FinePOSId fp) {
    // The chain starts at the base whichever form is given, so each form of a word yields the same
    // list.
    return ForwardIterator<FinePOS_EX>(new CFIteratorRep<Format>(dictionary_, BaseRecord(fp)));
}

template <class Format>
int CompiledEntryRep<Format>::POSCode(FinePOSId fp) {
    return static_cast<int>(Word(fp, kFinePOSCodeWord) & 0x7FFF);
}

// Word 0 of a reading keeps small values above the entry's offset: the priority in bits 25 to 27,
// flags A and B in 28 and 29, the hidden form in 30 and domain-only in 31.
template <class Format>
bool CompiledEntryRep<Format>::FinePOSFlagA(FinePOSId fp) {
    return Bit(fp, kFinePOSEntryWord, 28);
}

template <class Format>
bool CompiledEntryRep<Format>::FinePOSFlagB(FinePOSId fp) {
    return Bit(fp, kFinePOSEntryWord, 29);
}

template <class Format>
int CompiledEntryRep<Format>::Priority(FinePOSId fp) {
    // Gives 0 to 7; a word of 0x0A000000 has bits 25 and 27 set and yields 5.
    return static_cast<int>((Word(fp, kFinePOSEntryWord) >> 25) & 0x7);
}

template <class Format>
bool CompiledEntryRep<Format>::IsHiddenForm(FinePOSId fp) {
    return Bit(fp, kFinePOSEntryWord, 30);
}

template <class Format>
bool CompiledEntryRep<Format>::FinePOSDomainOnly(FinePOSId fp) {
    return Bit(fp, kFinePOSEntryWord, 31);
}

template <class Format>
bool CompiledEntryRep<Format>::CannotBeginSentence(FinePOSId fp) {
    return Bit(fp, kFinePOSFlagsWord, Format::kCannotBeginBit);
}

template <class Format>
bool CompiledEntryRep<Format>::CannotEndSentence(FinePOSId fp) {
    return Bit(fp, kFinePOSFlagsWord, Format::kCannotEndBit);
}

template <class Format>
bool CompiledEntryRep<Format>::CannotBeginAndEndSentence(FinePOSId fp) {
    // The branch not taken is discarded at compile time, so a format without the flag need not
    // define its bit. The base class then gives the answer.
    if constexpr (Format::kHasBeginAndEndFlag) {
        return Bit(fp, kFinePOSFlagsWord, Format::kBeginAndEndBit);
    } else {
        return EntryRep_EX::CannotBeginAndEndSentence(fp);
    }
}

template <class Format>
std::int16_t CompiledEntryRep<Format>::FinePOSWeight(FinePOSId fp) {
    // Going through 16 bits brings back the sign: a stored 0xFFFF is -1.
    return static_cast<std::int16_t>(Word(fp, kFinePOSWeightWord) & 0xFFFF);
}

template <class Format>
void CompiledEntryRep<Format>::GrammarCodes(GrammarCodeFields& out, FinePOSId fp) {
    Format::ReadGrammarCodes(View(), Word(fp, kFinePOSFlagsWord) & kOffsetMask, out);
}

template <class Format>
const char* CompiledEntryRep<Format>::GrammarCodesPointer(FinePOSId fp) {
    // One buffer per thread: valid until the same thread's next call.
    thread_local GrammarCodeFields buffer;
    GrammarCodes(buffer, fp);
    return buffer[0];
}

template <class Format>
int CompiledEntryRep<Format>::DomainTagCount(FinePOSId fp) {
    std::uint32_t base = BaseRecord(fp);
    if (!Bit(base, kFinePOSFlagsWord, Format::kHasDomainTagsBit)) return 0;
    // The block of tags begins with a byte that holds their number.
    return View().U8(Word(base, kFinePOSExtraWord));
}

template <class Format>
std::vector<DomainTag> CompiledEntryRep<Format>::DomainTags(FinePOSId fp) {
    std::vector<DomainTag> tags;
    std::uint32_t base = BaseRecord(fp);
    if (!Bit(base, kFinePOSFlagsWord, Format::kHasDomainTagsBit)) return tags;
    std::uint32_t offset = Word(base, kFinePOSExtraWord);
    unsigned count = View().U8(offset);
    // Each tag is 6 bytes after the count byte, a four-byte number and a two-byte one. Three tags
    // therefore take 19 bytes in all, and the last begins at byte 13. The whole run is checked
    // before the first tag is read.
    View().Need(std::uint64_t{offset} + 1, count * 6ull);
    for (unsigned i = 0; i < count; ++i) {
        std::uint64_t record = std::uint64_t{offset} + 1 + 6ull * i;
        tags.push_back({static_cast<std::int32_t>(View().U32(record)), static_cast<std::int16_t>(View().U16(record + 4))});
    }
    return tags;
}

template <class Format>
ForwardIterator<Paraphrase_EX> CompiledEntryRep<Format>::Paraphrases(FinePOSId fp) {
    std::uint32_t base = BaseRecord(fp);
    // Six bits, so a reading has at most 63 translations.
    unsigned count = (Word(base, kFinePOSCodeWord) >> 15) & 0x3F;
    // With no translations the link word is left alone, and an array at 0 with a count of 0 is
    // never read.
    std::uint32_t array = count == 0 ? 0 : Word(base, kFinePOSLinkWord);
    // The records are those of the base form, but the elements carry this entry, so a translation
    // reached from an inflected word still leads back to that word's headword.
    return ForwardIterator<Paraphrase_EX>(
        new CompiledDictArrayBasedForwardIterator<Format, Paraphrase_EX>(this, View(), array, count));
}

template <class Format>
FinePOS_EX CompiledEntryRep<Format>::FinePOSOfParaphrase(ParaphraseId pp) {
    // The owner is the reading named in the translation's record, which need not be the one whose
    // Paraphrases call delivered it.
    return FinePOS_EX(this, Word(pp, kParaphraseOwnerWord) & kOffsetMask);
}

template <class Format>
std::string CompiledEntryRep<Format>::StoredTranslation(ParaphraseId pp) {
    // Offset 0 means that no text is stored; following it would read the start of the file.
    std::uint32_t text = Word(pp, kParaphraseTextWord) & kOffsetMask;
    return text == 0 ? std::string() : std::string(View().CString(text));
}

template <class Format>
std::string CompiledEntryRep<Format>::Translation(ParaphraseId pp) {
    // The stored text is inflected to suit the owning reading's part of speech, using the
    // translation's conjugation class, so the result can differ from StoredTranslation.
    int posCode = POSCode(Word(pp, kParaphraseOwnerWord) & kOffsetMask);
    return InflectJapaneseForPOS(StoredTranslation(pp), ConjugationClass(pp), posCode);
}

template <class Format>
int CompiledEntryRep<Format>::ConjugationClass(ParaphraseId pp) {
    return static_cast<int>((Word(pp, kParaphraseValuesWord) >> 16) & 0x1FF);
}

template <class Format>
std::int32_t CompiledEntryRep<Format>::TranslationKey(ParaphraseId pp) {
    return static_cast<std::int32_t>(Word(pp, kParaphraseKeyWord));
}

template <class Format>
std::int16_t CompiledEntryRep<Format>::ParaphraseWeight(ParaphraseId pp) {
    return static_cast<std::int16_t>(Word(pp, kParaphraseValuesWord) & 0xFFFF);
}

template <class Format>
int CompiledEntryRep<Format>::UsageCondition(ParaphraseId pp) {
    return static_cast<int>((Word(pp, kParaphraseValuesWord) >> 25) & 0x3);
}

template <class Format>
bool CompiledEntryRep<Format>::ParaphraseDomainOnly(ParaphraseId pp) {
    return Bit(pp, kParaphraseValuesWord, 27);
}

// Returns 0 when the flag is not set, which the callers take as nothing stored.
template <class Format>
std::uint32_t CompiledEntryRep<Format>::OptionalWord(ParaphraseId pp, int flagBit) const {
    std::uint32_t flags = Word(pp, kParaphraseTextWord);
    if (!((flags >> flagBit) & 1u)) return 0;
    // The optional words follow in flag order, one for each flag that is set.
    int word = 4;
    // Absent words leave no gap, so the place depends on the lower flags. The domain set is word 4
    // when it stands alone, word 5 with either of the other two and word 6 with both.
    for (int bit = kSemanticSlotsBit; bit < flagBit; ++bit) word += static_cast<int>((flags >> bit) & 1u);
    return Word(pp, word);
}

template <class Format>
void CompiledEntryRep<Format>::SemanticSlots(SemanticSlot (&out)[3], ParaphraseId pp) {
    std::uint32_t offset = OptionalWord(pp, kSemanticSlotsBit);
    if (offset == 0) {
        for (int i = 0; i < 3; ++i) out[i].Assign(ClearedSemanticSlots()[i]);
        return;
    }
    // The three slots are checked as one run. They are then copied byte by byte into a local
    // record, because the file need not place them at an address that suits the type.
    const unsigned char* stored = View().Bytes(offset, 3 * sizeof(SemanticSlot));
    for (int i = 0; i < 3; ++i) {
        SemanticSlot record;
        std::memcpy(&record, stored + i * sizeof(SemanticSlot), sizeof record);
        out[i].Assign(record);
    }
}

// The pointer may lead to the shared cleared slots, into the mapping or to a buffer of this
// thread. The buffer is overwritten by a later call on the same thread, so the slots must be used
// or copied before that.
template <class Format>
const SemanticSlot* CompiledEntryRep<Format>::SemanticSlotsPointer(ParaphraseId pp) {
    std::uint32_t offset = OptionalWord(pp, kSemanticSlotsBit);
    if (offset == 0) return ClearedSemanticSlots();
    const unsigned char* stored = View().Bytes(offset, 3 * sizeof(SemanticSlot));
    // Slots that happen to be aligned are used in place, without a copy.
    if (reinterpret_cast<std::uintptr_t>(stored) % alignof(SemanticSlot) == 0) {
        return reinterpret_cast<const SemanticSlot*>(stored);
    }
    // Records at an odd offset are copied to this thread's buffer first.
    thread_local SemanticSlot aligned[3];
    std::memcpy(aligned, stored, sizeof aligned);
    return aligned;
}

template <class Format>
DomainSet CompiledEntryRep<Format>::ParaphraseDomains(ParaphraseId pp) {
    std::uint32_t offset = OptionalWord(pp, kDomainSetBit);
    return offset == 0 ? DomainSet() : Format::StoredDomains(View(), offset);
}

template <class Format>
const DomainSet* CompiledEntryRep<Format>::ParaphraseDomainsPointer(ParaphraseId) {
    // ParaphraseDomains builds its set afresh at each call, so there is no kept object to point
    // to.
    return nullptr;
}

template <class Format>
std::string CompiledEntryRep<Format>::CaseFrameRules(ParaphraseId pp) {
    std::uint32_t offset = OptionalWord(pp, kCaseFrameBit);
    return offset == 0 ? std::string() : std::string(View().CString(offset));
}

// ---- where the formats differ ----

void Format50::ReadGrammarCodes(const CompiledView& view, std::uint32_t offset, GrammarCodeFields& out) {
    // A first byte of 0xFF marks the packed layout, in which the codes follow one another, each
    // closed by a NUL. Anything else is the first byte of fixed fields 25 bytes wide.
    if (view.U8(offset) != 0xFF) {
        ReadFixedCodeFields(view, offset, 25, out);
        return;
    }
    std::uint64_t at = std::uint64_t{offset} + 1;
    // Where a code starts is known only once the one before it has been measured: a code of three
    // letters moves the position on by 4.
    for (int i = 0; i < kGrammarCodeCount; ++i) {
        const char* code = view.CString(at);
        std::size_t length = std::strlen(code);
        CopyCode(out[i], code, length + 1);
        // Moves by the full length even when CopyCode has cut the code at its limit, so the next
        // code is still found.
        at += length + 1;
    }
}

void Format40::ReadGrammarCodes(const CompiledView& view, std::uint32_t offset, GrammarCodeFields& out) {
    // Fields are 25 or 49 bytes wide, and the third code tells which. At a width of 25 it starts
    // at byte 50 and reads as four underscores; if they are not there, the width is taken to be
    // 49.
    const unsigned char* third = view.Bytes(std::uint64_t{offset} + 50, 4);
    std::size_t fieldSize = std::memcmp(third, "____", 4) == 0 ? 25 : 49;
    ReadFixedCodeFields(view, offset, fieldSize, out);
}

// The member templates are defined in this source and not in the header, so other sources can link
// only to the formats instantiated here; a new format needs its own pair of lines.
template class CompiledDictionaryRep<Format50>;
template class CompiledDictionaryRep<Format40>;
template class CompiledEntryRep<Format50>;
template class CompiledEntryRep<Format40>;

}  // namespace mv
