/*
 * Converts between the browsing objects' internal texts and the forms their COM clients and
 * dictionary slots use. Array results are built in an owning Variant and handed to the caller's
 * VARIANT only once complete. The noexcept functions turn failures into HRESULT returns, while the
 * others throw. Splitting and joining atoms are counterparts, with "automatic" standing for an
 * empty list.
 */
#include "engine/browsing/browsing_conversions.h"

#include "engine/base/string_conversions.h"
#include "platform/com/safearray.h"

namespace mv {

Variant WideStringsToBSTRArrayVariant(const std::vector<std::u16string>& texts) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    if (!array) throw HRESULT{E_OUTOFMEMORY};
    Variant result;
    V_VT(&result) = VT_ARRAY | VT_BSTR;
    V_ARRAY(&result) = array;  // owned by result from here on
    // No texts still gives a real array with zero elements, not an empty VARIANT.
    if (texts.empty()) return result;
    BSTR* data = nullptr;
    const HRESULT access = SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    if (FAILED(access)) throw access;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        data[i] = SysAllocStringLen(texts[i].data(), static_cast<UINT>(texts[i].size()));
        if (!data[i]) {
            // The access lock must be released before the throw, because a locked array cannot be
            // destroyed.
            SafeArrayUnaccessData(array);
            throw HRESULT{E_OUTOFMEMORY};
        }
    }
    SafeArrayUnaccessData(array);
    return result;
}

HRESULT ReturnText(std::u16string_view text, BSTR* out) noexcept {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // An empty text still yields a non-null BSTR, so null can only mean that allocation failed.
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnTextArray(const std::vector<std::u16string>& texts, VARIANT* out) noexcept {
    if (!out) return E_POINTER;
    try {
        Variant value = WideStringsToBSTRArrayVariant(texts);
        // The array is built before out is touched, so a failure leaves out as it was. VariantInit
        // does not release earlier contents; the caller must pass a VARIANT that owns nothing.
        VariantInit(out);
        value.Detach(out);
        return S_OK;
    } catch (HRESULT failure) {
        return failure;
    } catch (...) {
        // Exceptions of other types must stop here too, as one leaving a noexcept function ends
        // the process.
        return E_OUTOFMEMORY;
    }
}

std::u16string InflectionPatternOrAutomatic(std::u16string_view text) {
    return text.empty() ? std::u16string(u"Automatic") : std::u16string(text);
}

std::u16string AutomaticToEmpty(std::u16string_view text) {
    return text == u"Automatic" ? std::u16string() : std::u16string(text);
}

std::vector<std::u16string> SplitSemanticAtoms(const std::string& text) {
    std::vector<std::u16string> atoms;
    // Testing single bytes works for code page 932 because its trail bytes start at 0x40, above
    // all of these blanks.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        // Reached when only blanks were left, so trailing blanks add no empty atom.
        if (start == i) break;
        const std::string word = text.substr(start, i - start);
        // Atoms already collected are dropped as well: "a automatic b" gives an empty list.
        if (word == "automatic") return {};
        atoms.push_back(ToWideString(word.c_str()));
    }
    return atoms;
}

std::u16string JoinSemanticAtoms(const std::vector<std::u16string>& atoms) {
    // SplitSemanticAtoms reads this word back as an empty list, so the empty case survives a round
    // trip.
    if (atoms.empty()) return u"automatic";
    std::u16string joined;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (i > 0) joined += u' ';
        joined += atoms[i];
    }
    return joined;
}

int PrepositionTypeFromName(std::u16string_view name) {
    if (name == u"Adjectivish") return 1;
    if (name == u"Adverbish") return 2;
    throw HRESULT{E_INVALIDARG};
}

}  // namespace mv
