#pragma once
// Error info: the rich description of a failure that travels beside an
// HRESULT. Each thread holds at most one current error object.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

// Answered by objects that set error info for the methods of an interface:
// S_OK when riid is one of them, S_FALSE otherwise.
struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

inline constexpr IID IID_IErrorInfo = mv::MakeGuid("1CF2B120-547D-101B-8E65-08002B2BD119");
inline constexpr IID IID_ICreateErrorInfo = mv::MakeGuid("22F03340-547D-101B-8E65-08002B2BD119");
inline constexpr IID IID_ISupportErrorInfo = mv::MakeGuid("DF0B3D60-548F-101B-8E65-08002B2BD119");
MV_INTERFACE_ID(IErrorInfo, "1CF2B120-547D-101B-8E65-08002B2BD119")
MV_INTERFACE_ID(ICreateErrorInfo, "22F03340-547D-101B-8E65-08002B2BD119")
MV_INTERFACE_ID(ISupportErrorInfo, "DF0B3D60-548F-101B-8E65-08002B2BD119")

// A new, empty error object; QueryInterface it for IErrorInfo to hand it on.
HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo);
// Makes errorInfo (may be null) the calling thread's current error object,
// replacing and releasing the previous one. reserved must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo);
// Takes the calling thread's current error object out (the thread then has
// none): S_OK with the object, S_FALSE with null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo);

namespace mv {

// Sets the calling thread's error object from the parts given (empty texts
// are left out) and returns failure unchanged, for `return ReportError(...)`.
HRESULT ReportError(HRESULT failure, REFGUID interfaceId, std::u16string_view source,
                    std::u16string_view description);

}  // namespace mv
