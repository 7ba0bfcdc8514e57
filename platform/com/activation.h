#pragma once
// Class objects and activation by CLSID and ProgID.
//
// Where a class object comes from, in this order:
//  1. a class object registered by this process (CoRegisterClassObject) for a
//     context the request names, unless suspended or already used once
//     (REGCLS_SINGLEUSE);
//  2. CLSCTX_INPROC_SERVER: HKCR\CLSID\{clsid}\InprocServer32 names a shared
//     library; it is loaded and its DllGetClassObject asked;
//  3. CLSCTX_LOCAL_SERVER: HKCR\CLSID\{clsid}\LocalServer32 names the server
//     program. When local servers run apart (remote/remote.h) the program is
//     started or reached in its own process and a proxy comes back.
//     Otherwise the server runs inside the calling process: its library is
//     the file lib<Program>.so in the program's folder, where <Program> is the
//     program's file name without a ".exe" ending (any case); a quoted path
//     is taken whole, an unquoted one up to the first space that is followed
//     by a switch ("-" or "/"). That library exports DllGetClassObject like an
//     in-process server. A server without such a library runs apart.
// A library is loaded once per process (dlopen keeps one copy of its state,
// however often and by whatever context it is reached) and stays loaded until
// CoFreeUnusedLibraries finds that its DllCanUnloadNow agrees.
//
// The server library exports, with C linkage:
//   HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
//   HRESULT DllCanUnloadNow();   // optional; S_OK when nothing is in use
//
// Failures: REGDB_E_CLASSNOTREG when no source serves the class in the
// contexts asked for; HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when an
// in-process library cannot be loaded, CO_E_SERVER_EXEC_FAILURE when a local
// server's library cannot; CO_E_ERRORINDLL when a library lacks
// DllGetClassObject; CLASS_E_NOAGGREGATION when an outer object is given for
// a local server; CO_E_NOTINITIALIZED outside an apartment.

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

using LPDWORD = DWORD*;

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_INPROC_SERVER16 = 0x8,
    CLSCTX_REMOTE_SERVER = 0x10,
};
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                    CLSCTX_REMOTE_SERVER;

enum REGCLS : DWORD {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,
    REGCLS_SURROGATE = 8,
};

// Where a remote server would run; this layer has none, so it must be null.
struct COSERVERINFO {
    DWORD dwReserved1;
    LPWSTR pwszName;
    void* pAuthInfo;
    DWORD dwReserved2;
};

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID riid, LPVOID* object);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object);

// Registers a class object of this process. The table holds a reference
// until CoRevokeClassObject. CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context, DWORD flags, LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Hides every class object of this process from activation (and shows them again).
HRESULT CoSuspendClassObjects();
HRESULT CoResumeClassObjects();
// The process's server reference count; at zero the class objects are suspended.
ULONG CoAddRefServerProcess();
ULONG CoReleaseServerProcess();
// Unloads the server libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// HKCR\<progId>\CLSID, or the ProgID that HKCR\<progId>\CurVer names.
// CO_E_CLASSSTRING when the ProgID is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
HRESULT CLSIDFromProgIDEx(LPCOLESTR progId, LPCLSID clsid);
// HKCR\CLSID\{clsid}\ProgID, in memory from CoTaskMemAlloc.
// REGDB_E_CLASSNOTREG when the class has no ProgID.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

namespace mv {

// Typed forms of CoCreateInstance.
template <class T>
HRESULT CreateInstance(REFCLSID clsid, DWORD context, ComPtr<T>* object) {
    if (!object) return E_POINTER;
    return CoCreateInstance(clsid, nullptr, context, IidOf<T>(), object->ReleaseAndGetVoidAddressOf());
}

HRESULT CreateInstanceByProgId(const std::u16string& progId, DWORD context, REFIID riid, void** object);

template <class T>
HRESULT CreateInstance(const std::u16string& progId, DWORD context, ComPtr<T>* object) {
    if (!object) return E_POINTER;
    return CreateInstanceByProgId(progId, context, IidOf<T>(), object->ReleaseAndGetVoidAddressOf());
}

}  // namespace mv
