#pragma once
// How the engine's COM methods turn exceptions into HRESULTs. No exception
// leaves a COM method: its body runs inside one of these.
//
//   reporting list  tells the client's ITranslationError what went wrong
//                   (once; E_ALREADY_REPORTED is never reported) and passes
//                   the exception on;
//   mapping list    user cancel E_ABORT, out of memory E_OUTOFMEMORY, a thrown
//                   HRESULT unchanged (E_ALREADY_REPORTED as E_FAIL),
//                   anything else E_FAIL;
//   carried list    a thrown HRESULT unchanged, anything else E_FAIL.
//
//   return ReportingEntryPoint(errorInterface, [&]() -> HRESULT { ...; return S_OK; });

#include "platform/com/unknown.h"

namespace mv {

// Inside a catch block. Failures of the report itself are dropped.
void ReportCaughtException(IUnknown* errorInterface) noexcept;
// Inside a catch block.
HRESULT MapCaughtException() noexcept;
HRESULT MapCaughtCarriedHResult() noexcept;

template <class Body>
HRESULT MappingEntryPoint(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return MapCaughtException();
    }
}

template <class Body>
HRESULT ReportingEntryPoint(IUnknown* errorInterface, Body&& body) noexcept {
    try {
        try {
            return body();
        } catch (...) {
            ReportCaughtException(errorInterface);
            throw;
        }
    } catch (...) {
        return MapCaughtException();
    }
}

template <class Body>
HRESULT CarriedHResultEntryPoint(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return MapCaughtCarriedHResult();
    }
}

// Throws a failing HRESULT; lets success through.
inline void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw result;
}

}  // namespace mv
