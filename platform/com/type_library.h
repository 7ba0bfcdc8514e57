#pragma once
// Type-library registration. RegisterTypeLib writes, from the library's own
// description:
//   HKCR\TypeLib\{libid}\<major>.<minor>          = library help text (else its name)
//       \<lcid>\win32 (or win64)                  = path of the library's file
//       \FLAGS                                    = library flags, decimal
//       \HELPDIR                                  = help folder
//   HKCR\Interface\{iid}                          = interface name
//       \ProxyStubClsid, \ProxyStubClsid32        = the automation marshaller
//       \TypeLib                                  = {libid}, value Version = "<major>.<minor>"
// for every dispinterface, dual or automation-compatible interface of the
// library (versions in hexadecimal, as the platform writes them).
// UnRegisterTypeLib removes the locale's entry, the version key once no
// locale is left, the library key once no version is left, and the Interface
// keys that name this library and version.

#include "platform/com/dispatch.h"

HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDir);
// TYPE_E_REGISTRYACCESS when the library version is not registered.
HRESULT UnRegisterTypeLib(REFGUID libId, WORD majorVersion, WORD minorVersion, LCID lcid, SYSKIND syskind);

// Proxy classes named under Interface\{iid}.
inline constexpr CLSID CLSID_PSDispatch = mv::MakeGuid("00020420-0000-0000-C000-000000000046");
inline constexpr CLSID CLSID_PSOAInterface = mv::MakeGuid("00020424-0000-0000-C000-000000000046");
