#pragma once
// IPersistFile: an object whose state lives in a named file.

#include "platform/com/stream.h"

struct IPersistFile : IPersist {
    virtual HRESULT IsDirty() = 0;
    // mode: STGM flags.
    virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
    virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR fileName) = 0;
    // The name in memory from CoTaskMemAlloc.
    virtual HRESULT GetCurFile(LPOLESTR* fileName) = 0;
};

inline constexpr IID IID_IPersistFile = mv::MakeGuid("0000010B-0000-0000-C000-000000000046");
MV_INTERFACE_ID(IPersistFile, "0000010B-0000-0000-C000-000000000046")
