/*
 * Keeps a list of UTF-16 texts that COM calls append to, read, replace, split and clear, next to
 * methods that hand back values computed from their arguments alone. Between them the signatures
 * cover in, out and in-out strings, variants, numbers and an interface pointer. Out strings are
 * detached from their holders, so the caller frees them.
 */
#pragma once
// A test object implementing the described text-store interfaces: each member
// changes or reads one list of texts, so a test sees whether a call through
// IDispatch reached the vtable method.

#include <string>
#include <vector>

#include "interfaces/text_store_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/error_info.h"

namespace mv::atl::testing {

class TextStore final : public DispatchObject<DispatchImpl<ITextStoreEx>, ITextStoreNative, ISupportErrorInfo> {
public:
    explicit TextStore(int* destroyed = nullptr) : destroyed_(destroyed) {}

    // ITextStore and IDispatch are not named among the class's direct bases, so their entries say
    // which base to go through: DispatchImpl<ITextStoreEx>.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        return QueryInterfaceTable<DispatchImpl<ITextStoreEx>, Via<ITextStore, DispatchImpl<ITextStoreEx>>,
                                   Via<IDispatch, DispatchImpl<ITextStoreEx>>, ITextStoreNative,
                                   ISupportErrorInfo>(this, riid, out);
    }

    HRESULT Append(BSTR text) override {
        texts.emplace_back(BstrView(text));
        return S_OK;
    }
    HRESULT Repeat(BSTR text, LONG times, BSTR* result) override {
        if (!result) return E_POINTER;
        if (times < 0) return E_INVALIDARG;
        std::u16string repeated;
        for (LONG i = 0; i < times; ++i) repeated += BstrView(text);
        *result = Bstr(repeated).Detach();
        return S_OK;
    }
    HRESULT get_Count(LONG* count) override {
        *count = static_cast<LONG>(texts.size());
        return S_OK;
    }
    HRESULT get_Entry(LONG index, BSTR* text) override {
        if (index < 0 || static_cast<size_t>(index) >= texts.size()) return E_INVALIDARG;
        *text = Bstr(texts[index]).Detach();
        return S_OK;
    }
    // An index equal to the size appends: with two texts, index 2 adds a third, while index 3 or
    // -1 gives E_INVALIDARG.
    HRESULT put_Entry(LONG index, BSTR text) override {
        if (index < 0 || static_cast<size_t>(index) > texts.size()) return E_INVALIDARG;
        if (static_cast<size_t>(index) == texts.size()) texts.emplace_back();
        texts[index] = BstrView(text);
        return S_OK;
    }
    // Cuts the first text only: "abcd" at 1 gives "a" and "bcd", and 0 or 4 leaves one half empty.
    HRESULT Split(INT at, BSTR* head, BSTR* tail) override {
        if (texts.empty() || at < 0 || static_cast<size_t>(at) > texts[0].size()) return E_INVALIDARG;
        *head = Bstr(std::u16string_view(texts[0]).substr(0, at)).Detach();
        *tail = Bstr(std::u16string_view(texts[0]).substr(at)).Detach();
        return S_OK;
    }
    HRESULT Reverse(BSTR* text) override {
        std::u16string reversed(BstrView(*text).rbegin(), BstrView(*text).rend());
        // The old string is freed only after its characters are copied, since the in-out parameter
        // passes ownership both ways.
        SysFreeString(*text);
        *text = Bstr(reversed).Detach();
        return S_OK;
    }
    HRESULT Echo(VARIANT value, VARIANT* copy) override {
        // VariantCopy clears its destination first, so an uninitialised out parameter must be made
        // empty before the call.
        VariantInit(copy);
        return VariantCopy(copy, &value);
    }
    HRESULT Fail(LONG failure) override {
        return ReportError(failure, IID_ITextStore, u"TextStore", u"failed on purpose");
    }
    HRESULT IsSelf(IDispatch* other, VARIANT_BOOL* same) override {
        *same = (other && IsSameObject(other, static_cast<ITextStoreNative*>(this))) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Scale(FLOAT factor, UINT count, DOUBLE* result) override {
        *result = static_cast<DOUBLE>(factor) * count;
        return S_OK;
    }
    HRESULT Clear() override {
        texts.clear();
        return S_OK;
    }
    HRESULT Peek(LONG* count) override { return get_Count(count); }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return (riid == IID_ITextStore || riid == IID_ITextStoreEx) ? S_OK : S_FALSE;
    }

    std::vector<std::u16string> texts;

private:
    // The counter, when given, must outlive the object, as it is raised during destruction.
    ~TextStore() override {
        if (destroyed_) ++*destroyed_;
    }

    int* destroyed_;
};

}  // namespace mv::atl::testing
