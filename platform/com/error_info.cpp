/*
 * Builds error objects and keeps one current object per thread. An ErrorObject is filled through
 * ICreateErrorInfo and read through IErrorInfo, both on the same instance. ReportError runs the
 * whole sequence: create, fill, query for IErrorInfo, then store with SetErrorInfo, after which
 * GetErrorInfo on the same thread takes the object out.
 */
#include "platform/com/error_info.h"

#include "platform/com/com_object.h"

namespace {

class ErrorObject final : public mv::ComObject<IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* guid) override {
        if (!guid) return E_INVALIDARG;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return CopyOut(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return CopyOut(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return CopyOut(helpFile_, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override {
        if (!helpContext) return E_INVALIDARG;
        *helpContext = helpContext_;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return CopyIn(source, &source_); }
    HRESULT SetDescription(LPOLESTR description) override { return CopyIn(description, &description_); }
    HRESULT SetHelpFile(LPOLESTR helpFile) override { return CopyIn(helpFile, &helpFile_); }
    HRESULT SetHelpContext(DWORD helpContext) override {
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    // Gives the caller a copy, so the object keeps its own text and can be read again.
    static HRESULT CopyOut(const mv::Bstr& from, BSTR* to) {
        if (!to) return E_INVALIDARG;
        *to = from.Copy();
        return S_OK;
    }
    static HRESULT CopyIn(LPOLESTR from, mv::Bstr* to) {
        *to = mv::Bstr(from);
        return S_OK;
    }

    GUID guid_{};
    mv::Bstr source_;
    mv::Bstr description_;
    mv::Bstr helpFile_;
    DWORD helpContext_ = 0;
};

// The current error object of each thread; released when the thread ends.
thread_local mv::ComPtr<IErrorInfo> currentError;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo) {
    if (!errorInfo) return E_INVALIDARG;
    *errorInfo = nullptr;
    auto object = mv::MakeComObject<ErrorObject>();
    // QueryInterface adds the caller's reference before the local pointer drops its own on return.
    return object->QueryInterface(IID_ICreateErrorInfo, reinterpret_cast<void**>(errorInfo));
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo) {
    if (reserved != 0) return E_INVALIDARG;
    // The assignment references the new object before it releases the old one, so setting the
    // object that is already current does not destroy it. Null just empties the slot.
    currentError = errorInfo;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo) {
    if (!errorInfo) return E_INVALIDARG;
    *errorInfo = nullptr;
    if (reserved != 0) return E_INVALIDARG;
    // Detach below moves the slot's reference to the caller without an AddRef, so a second call
    // gets S_FALSE until another error is set.
    if (!currentError) return S_FALSE;
    *errorInfo = currentError.Detach();
    return S_OK;
}

namespace mv {

HRESULT ReportError(HRESULT failure, REFGUID interfaceId, std::u16string_view source,
                    std::u16string_view description) {
    ComPtr<ICreateErrorInfo> create;
    // Trouble in building the error object must not hide the original failure, so that code is
    // returned and the thread's current object stays as it was.
    if (FAILED(CreateErrorInfo(create.GetAddressOf()))) return failure;
    create->SetGUID(interfaceId);
    if (!source.empty()) {
        // The setter wants a writable, null-terminated string, and a string_view promises neither,
        // hence the local copy.
        std::u16string text(source);
        create->SetSource(text.data());
    }
    if (!description.empty()) {
        std::u16string text(description);
        create->SetDescription(text.data());
    }
    if (auto info = create.As<IErrorInfo>()) SetErrorInfo(0, info.Get());
    return failure;
}

}  // namespace mv
