#pragma once
// Streams: IStream, the persistence interfaces over it, and the memory
// stream on a global memory block.

#include "platform/com/global_memory.h"
#include "platform/com/unknown.h"
#include "platform/win32/sync.h"

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

// Seek origins.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

// Element types reported by Stat.
inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STGTY_LOCKBYTES = 3;
inline constexpr DWORD STGTY_PROPERTY = 4;

// Stat flags: without STATFLAG_NONAME, pwcsName is a CoTaskMemAlloc string the caller frees.
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

// Commit flags.
inline constexpr DWORD STGC_DEFAULT = 0;
inline constexpr DWORD STGC_OVERWRITE = 1;
inline constexpr DWORD STGC_ONLYIFCURRENT = 2;

struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct ISequentialStream : IUnknown {
    // S_OK also when fewer bytes than asked were left; *read tells how many.
    virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
    // STG_E_INVALIDFUNCTION for a position before the start.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    // A second stream over the same bytes with its own position.
    virtual HRESULT Clone(IStream** clone) = 0;
};
using LPSTREAM = IStream*;

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

struct IPersistStream : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};

struct IPersistStreamInit : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    virtual HRESULT InitNew() = 0;
};

inline constexpr IID IID_ISequentialStream = mv::MakeGuid("0C733A30-2A1C-11CE-ADE5-00AA0044773D");
inline constexpr IID IID_IStream = mv::MakeGuid("0000000C-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersist = mv::MakeGuid("0000010C-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersistStream = mv::MakeGuid("00000109-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersistStreamInit = mv::MakeGuid("7FD52380-4E07-101B-AE2D-08002B2EC713");
MV_INTERFACE_ID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D")
MV_INTERFACE_ID(IStream, "0000000C-0000-0000-C000-000000000046")
MV_INTERFACE_ID(IPersist, "0000010C-0000-0000-C000-000000000046")
MV_INTERFACE_ID(IPersistStream, "00000109-0000-0000-C000-000000000046")
MV_INTERFACE_ID(IPersistStreamInit, "7FD52380-4E07-101B-AE2D-08002B2EC713")

// A stream over the block (a new, empty one when block is null). The stream
// starts with the block's whole size and grows it as written. With
// deleteOnRelease the block is freed when the last stream over it goes.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream);
// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for any other stream.
HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* block);

// The class id at the stream's position (16 bytes), as written by WriteClassStm.
HRESULT WriteClassStm(LPSTREAM stream, REFCLSID clsid);
HRESULT ReadClassStm(LPSTREAM stream, CLSID* clsid);

namespace mv {
inline LARGE_INTEGER MakeLargeInteger(LONGLONG value) {
    LARGE_INTEGER v;
    v.QuadPart = value;
    return v;
}
inline ULARGE_INTEGER MakeULargeInteger(ULONGLONG value) {
    ULARGE_INTEGER v;
    v.QuadPart = value;
    return v;
}
}  // namespace mv
