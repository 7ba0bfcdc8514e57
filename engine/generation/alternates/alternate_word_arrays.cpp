/*
 * Turns alternate records into SAFEARRAYs held in VARIANTs, one column per output. All six columns
 * are built in local variants and handed over only when complete, so a failure while building
 * leaves the outputs untouched and the locals free what was made.
 */
#include "engine/generation/alternates/alternate_word_arrays.h"

#include <array>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv {

namespace {

// Local variants that clear what they hold on every way out.
struct LocalVariants {
    // One text column and five number columns.
    std::array<VARIANT, 6> values{};
    LocalVariants() {
        for (auto& v : values) VariantInit(&v);
    }
    ~LocalVariants() {
        // Clearing a variant frees its array and the strings in it. One already handed over by
        // MoveVariant is VT_EMPTY, so nothing is freed twice.
        for (auto& v : values) VariantClear(&v);
    }
};

SAFEARRAY* CreateVector(VARTYPE type, std::size_t count) {
    SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
    SAFEARRAY* array = SafeArrayCreate(type, 1, &bound);
    if (!array) throw static_cast<HRESULT>(E_OUTOFMEMORY);
    return array;
}

// Makes the local variant the owner. It is called right after creation, before anything else can
// throw, so the array cannot leak.
void Take(VARIANT& local, VARTYPE elementType, SAFEARRAY* array) {
    local.vt = static_cast<VARTYPE>(VT_ARRAY | elementType);
    local.parray = array;
}

void FillTexts(VARIANT& local, const std::vector<AlternateWordRecord>& words) {
    SAFEARRAY* array = CreateVector(VT_BSTR, words.size());
    Take(local, VT_BSTR, array);
    void* data = nullptr;
    if (HRESULT hr = SafeArrayAccessData(array, &data); FAILED(hr)) throw hr;
    auto* texts = static_cast<BSTR*>(data);
    for (std::size_t i = 0; i < words.size(); ++i) texts[i] = SysAllocString(words[i].targetText.c_str());
    SafeArrayUnaccessData(array);
    // Failed allocations are looked for only after the array is unlocked, because VariantClear
    // cannot destroy a locked array. Slots left null do not disturb the cleanup.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (!texts[i]) throw static_cast<HRESULT>(E_OUTOFMEMORY);
}

void FillNumbers(VARIANT& local, const std::vector<std::uint32_t>& column) {
    SAFEARRAY* array = CreateVector(VT_UI4, column.size());
    Take(local, VT_UI4, array);
    void* data = nullptr;
    if (HRESULT hr = SafeArrayAccessData(array, &data); FAILED(hr)) throw hr;
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!column.empty()) std::memcpy(data, column.data(), column.size() * sizeof(std::uint32_t));
    SafeArrayUnaccessData(array);
}

}  // namespace

// The bits are copied and the source marked empty, so the value has one owner throughout. The
// destination must be an initialised variant, as VariantClear reads its type, and must differ from
// the source, whose value would otherwise be freed before the copy.
void MoveVariant(VARIANT* source, VARIANT* destination) {
    if (HRESULT hr = VariantClear(destination); FAILED(hr)) throw hr;
    std::memcpy(static_cast<void*>(destination), source, sizeof(VARIANT));
    source->vt = VT_EMPTY;
}

void PackAlternateWordArrays(const std::vector<AlternateWordRecord>& words, VARIANT* texts, VARIANT* srcPOSes,
                             VARIANT* trgPOSes, VARIANT* dictWordLens, VARIANT* dictIDs, VARIANT* enabledFlags) {
    // The column order must match outs below, shifted by one for the texts: columns[3] holds
    // dictID, goes to locals.values[4] and ends in dictIDs.
    std::array<std::vector<std::uint32_t>, 5> columns;
    for (const auto& word : words) {
        columns[0].push_back(word.srcPOS);
        columns[1].push_back(word.trgPOS);
        columns[2].push_back(word.dictWordLen);
        columns[3].push_back(word.dictID);
        columns[4].push_back(word.enabled);
    }
    LocalVariants locals;
    FillTexts(locals.values[0], words);
    for (std::size_t c = 0; c < columns.size(); ++c) FillNumbers(locals.values[c + 1], columns[c]);
    VARIANT* outs[] = {texts, srcPOSes, trgPOSes, dictWordLens, dictIDs, enabledFlags};
    for (std::size_t i = 0; i < locals.values.size(); ++i) MoveVariant(&locals.values[i], outs[i]);
}

}  // namespace mv
