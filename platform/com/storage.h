#pragma once
// Structured storage: a storage holds named streams and named sub-storages
// (names up to 31 characters, matched without regard to ASCII case). A root
// storage lives in a file of our own format (see storage_file.h); in direct
// mode its contents reach the file on Commit and when the root is released,
// in transacted mode only on Commit, and Revert goes back to the file.
// Streams and sub-storages opened from a root stay usable after the root is
// released, but what they change then reaches no file.

#include "platform/com/stream.h"

using SNB = LPOLESTR*;

// Access, sharing and creation modes.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_PRIORITY = 0x00040000;
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_CONVERT = 0x00020000;
inline constexpr DWORD STGM_DIRECT = 0x00000000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_NOSCRATCH = 0x00100000;
inline constexpr DWORD STGM_NOSNAPSHOT = 0x00200000;
inline constexpr DWORD STGM_SIMPLE = 0x08000000;
inline constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;
inline constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;

struct IEnumSTATSTG : IUnknown {
    // S_FALSE when fewer than count elements were left.
    virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** clone) = 0;
};

struct IStorage : IUnknown {
    // STG_E_FILEALREADYEXISTS when the name is taken and STGM_CREATE is not given.
    virtual HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    // STG_E_FILENOTFOUND when there is no stream of that name.
    virtual HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                  IStorage** storage) = 0;
    virtual HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                                IStorage** storage) = 0;
    virtual HRESULT CopyTo(DWORD excludedIidCount, const IID* excludedIids, SNB excludedNames, IStorage* target) = 0;
    virtual HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName, DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** elements) = 0;
    virtual HRESULT DestroyElement(const OLECHAR* name) = 0;
    virtual HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) = 0;
    virtual HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                                    const FILETIME* modified) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};
using LPSTORAGE = IStorage*;

// MoveElementTo flags.
inline constexpr DWORD STGMOVE_MOVE = 0;
inline constexpr DWORD STGMOVE_COPY = 1;

struct IPersistStorage : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
    virtual HRESULT SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;
};

inline constexpr IID IID_IEnumSTATSTG = mv::MakeGuid("0000000D-0000-0000-C000-000000000046");
inline constexpr IID IID_IStorage = mv::MakeGuid("0000000B-0000-0000-C000-000000000046");
inline constexpr IID IID_IPersistStorage = mv::MakeGuid("0000010A-0000-0000-C000-000000000046");
MV_INTERFACE_ID(IEnumSTATSTG, "0000000D-0000-0000-C000-000000000046")
MV_INTERFACE_ID(IStorage, "0000000B-0000-0000-C000-000000000046")
MV_INTERFACE_ID(IPersistStorage, "0000010A-0000-0000-C000-000000000046")

// A new storage file (a temporary one, removed on release, when name is
// null). STG_E_FILEALREADYEXISTS when the file exists and STGM_CREATE is not given.
HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD reserved, IStorage** storage);
// STG_E_FILENOTFOUND for a missing file, STG_E_FILEALREADYEXISTS for a file
// that is not a storage, STG_E_DOCFILECORRUPT for a damaged one.
HRESULT StgOpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                       IStorage** storage);
// S_OK for a storage file, S_FALSE for another file.
HRESULT StgIsStorageFile(const OLECHAR* name);
// The class id a storage carries (IStorage::SetClass / Stat).
HRESULT WriteClassStg(LPSTORAGE storage, REFCLSID clsid);
HRESULT ReadClassStg(LPSTORAGE storage, CLSID* clsid);

namespace mv {
// A storage kept in memory only, never written to a file.
HRESULT CreateMemoryStorage(IStorage** storage);
}  // namespace mv
