/*
 * Converts a list of correspondences to ten one-dimensional arrays in VARIANTs and back. Packing
 * flattens the list into entries, source words and target words and writes every field as an array
 * of its own, so that equal positions within a group belong together. Unpacking opens the three
 * groups for reading, compares the sizes inside each group, and rebuilds the list from the entry
 * index that every word carries. Failures are thrown as HRESULT values. The caller's list is
 * assigned last, so a failed check leaves it as it was.
 */
#include "engine/pipeline/client/word_entry_arrays.h"

#include <cstdint>
#include <cstring>

#include "platform/com/safearray.h"

namespace mv {
namespace {

void PackNumbers(const std::vector<std::uint32_t>& values, VARIANT* out) {
    // The VARIANT is initialised and not cleared, so an array it already held would be lost;
    // callers pass empty ones. Its type is set at the very end, so it stays VT_EMPTY if anything
    // here throws.
    VariantInit(out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(values.size()));
    if (!array) throw E_OUTOFMEMORY;
    void* data = nullptr;
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        throw hr;
    }
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty()) std::memcpy(data, values.data(), values.size() * sizeof(std::uint32_t));
    SafeArrayUnaccessData(array);
    // From here on the VARIANT owns the array, and whoever clears it frees the array.
    out->vt = VT_ARRAY | VT_UI4;
    out->parray = array;
}

template <class Record, class Field>
std::vector<std::uint32_t> Column(const std::vector<Record>& records, Field field) {
    // The order of the records is kept, so row k of every column made from the same list describes
    // the same record.
    std::vector<std::uint32_t> values;
    values.reserve(records.size());
    for (const Record& record : records) values.push_back(record.*field);
    return values;
}

// One array's data, accessed for reading for as long as this lives.
class ArrayReader {
public:
    ArrayReader() = default;
    ArrayReader(const ArrayReader&) = delete;
    ArrayReader& operator=(const ArrayReader&) = delete;
    ~ArrayReader() {
        // The pointer is set only after access has succeeded, so an Open that threw is not matched
        // by a release it has no right to.
        if (array_) SafeArrayUnaccessData(array_);
    }

    void Open(const VARIANT* value) {
        // With VT_BYREF the union holds a pointer to the array pointer, so parray could not be
        // used as it is. The null check comes before the call that reads the dimensions.
        if (!value || (value->vt & VT_ARRAY) == 0 || (value->vt & VT_BYREF) != 0 || !value->parray ||
            SafeArrayGetDim(value->parray) != 1)
            throw E_INVALIDARG;
        SAFEARRAY* array = value->parray;
        LONG lower = 0;
        LONG upper = 0;
        VARTYPE type = VT_EMPTY;
        HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
        if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
        if (SUCCEEDED(hr)) hr = SafeArrayGetVartype(array, &type);
        if (FAILED(hr)) throw hr;
        // The bounds are widened to 64 bits before subtracting, because upper - lower + 1 can
        // overflow a LONG. Bounds 0 and 4 give 5; an empty array, with its upper bound below the
        // lower, gives 0.
        const std::uint64_t count =
            upper < lower ? 0 : static_cast<std::uint64_t>(static_cast<std::int64_t>(upper) - lower + 1);
        bytes_ = count * SafeArrayGetElemsize(array);
        void* data = nullptr;
        hr = SafeArrayAccessData(array, &data);
        if (FAILED(hr)) throw hr;
        array_ = array;
        data_ = static_cast<const unsigned char*>(data);
    }

    std::uint64_t Bytes() const { return bytes_; }
    // Counts whole units of 4 bytes, so At stays inside the data for every index below this. At
    // itself does not check its index.
    std::size_t Count() const { return static_cast<std::size_t>(bytes_ / 4); }
    std::uint32_t At(std::size_t i) const {
        std::uint32_t value;
        std::memcpy(&value, data_ + i * 4, sizeof value);
        return value;
    }

private:
    SAFEARRAY* array_ = nullptr;
    const unsigned char* data_ = nullptr;
    std::uint64_t bytes_ = 0;
};

void RequireSameSize(const ArrayReader& first, const ArrayReader& other) {
    if (first.Bytes() != other.Bytes()) throw E_INVALIDARG;
}

std::vector<WordEntry> ReadWords(const ArrayReader& start, const ArrayReader& length, const ArrayReader& partOfSpeech,
                                 const ArrayReader& which) {
    std::vector<WordEntry> words;
    words.reserve(start.Count());
    // The loop is bounded by the first array alone, so the four must have passed OpenGroup, which
    // makes their sizes equal.
    for (std::size_t i = 0; i < start.Count(); ++i)
        words.push_back({start.At(i), length.At(i), partOfSpeech.At(i), which.At(i)});
    return words;
}

void OpenGroup(ArrayReader* readers, const VARIANT* const* values, std::size_t count) {
    // The readers belong to the caller. If a later array fails, those already open are released
    // when the caller's scope is left by the exception.
    for (std::size_t i = 0; i < count; ++i) readers[i].Open(values[i]);
    for (std::size_t i = 1; i < count; ++i) RequireSameSize(readers[0], readers[i]);
}

}  // namespace

void PackWordEntries(const std::vector<WordEntry>& words, VARIANT* start, VARIANT* length, VARIANT* partOfSpeech,
                     VARIANT* which) {
    PackNumbers(Column(words, &WordEntry::start), start);
    PackNumbers(Column(words, &WordEntry::length), length);
    PackNumbers(Column(words, &WordEntry::partOfSpeech), partOfSpeech);
    PackNumbers(Column(words, &WordEntry::whichSharedWordEntry), which);
}

void PackDictSourceInfoToVariants(const std::vector<DictSourceInfo>& infos, VARIANT* dictID, VARIANT* dictWordLen,
                                  VARIANT* sourceStart, VARIANT* sourceLength, VARIANT* sourcePartOfSpeech,
                                  VARIANT* sourceWhich, VARIANT* targetStart, VARIANT* targetLength,
                                  VARIANT* targetPartOfSpeech, VARIANT* targetWhich) {
    std::vector<SharedWordEntry> entries;
    std::vector<WordEntry> sourceWords;
    std::vector<WordEntry> targetWords;
    // Gives each word the index of its correspondence, which is what ties the three groups
    // together once they are separate arrays.
    FlattenDictSourceInfo(infos, entries, sourceWords, targetWords);
    PackNumbers(Column(entries, &SharedWordEntry::dictID), dictID);
    PackNumbers(Column(entries, &SharedWordEntry::dictWordLen), dictWordLen);
    PackWordEntries(sourceWords, sourceStart, sourceLength, sourcePartOfSpeech, sourceWhich);
    PackWordEntries(targetWords, targetStart, targetLength, targetPartOfSpeech, targetWhich);
}

void UnpackWordEntries(std::vector<WordEntry>& words, const VARIANT* start, const VARIANT* length,
                       const VARIANT* partOfSpeech, const VARIANT* which) {
    ArrayReader readers[4];
    const VARIANT* values[4] = {start, length, partOfSpeech, which};
    OpenGroup(readers, values, 4);
    words = ReadWords(readers[0], readers[1], readers[2], readers[3]);
}

void UnpackDictSourceInfoFromVariants(std::vector<DictSourceInfo>& infos, const VARIANT* dictID,
                                      const VARIANT* dictWordLen, const VARIANT* sourceStart,
                                      const VARIANT* sourceLength, const VARIANT* sourcePartOfSpeech,
                                      const VARIANT* sourceWhich, const VARIANT* targetStart,
                                      const VARIANT* targetLength, const VARIANT* targetPartOfSpeech,
                                      const VARIANT* targetWhich) {
    ArrayReader entryArrays[2];
    ArrayReader sourceArrays[4];
    ArrayReader targetArrays[4];
    const VARIANT* entryValues[2] = {dictID, dictWordLen};
    const VARIANT* sourceValues[4] = {sourceStart, sourceLength, sourcePartOfSpeech, sourceWhich};
    const VARIANT* targetValues[4] = {targetStart, targetLength, targetPartOfSpeech, targetWhich};
    // All ten arrays are opened and compared before anything is read. The groups are not compared
    // with each other, since the numbers of entries, source words and target words are
    // independent.
    OpenGroup(entryArrays, entryValues, 2);
    OpenGroup(sourceArrays, sourceValues, 4);
    OpenGroup(targetArrays, targetValues, 4);

    std::vector<SharedWordEntry> entries;
    entries.reserve(entryArrays[0].Count());
    for (std::size_t i = 0; i < entryArrays[0].Count(); ++i)
        entries.push_back({entryArrays[0].At(i), entryArrays[1].At(i)});
    // Entry indexes are not checked here; BuildDictSourceInfos drops words that name no entry. The
    // readers still hold the arrays while the words are copied out.
    infos = BuildDictSourceInfos(entries, ReadWords(sourceArrays[0], sourceArrays[1], sourceArrays[2], sourceArrays[3]),
                                 ReadWords(targetArrays[0], targetArrays[1], targetArrays[2], targetArrays[3]));
}

}  // namespace mv
