#pragma once
// IDispatch::GetIDsOfNames and IDispatch::Invoke for an object that
// implements a described interface: names are matched without regard to
// case, arguments are converted to the declared types (VariantChangeType) and
// the call goes through the same vtable method that a direct caller reaches.
//
// Invoke's results follow the platform:
//   DISP_E_MEMBERNOTFOUND  no member with that id answers the flags
//   DISP_E_BADPARAMCOUNT   the number of arguments differs from the declaration
//   DISP_E_TYPEMISMATCH    an argument does not convert (*argumentError = its index in rgvarg)
//   DISP_E_PARAMNOTFOUND   a named argument that names no parameter, or a put without
//                          DISPID_PROPERTYPUT
//   DISP_E_PARAMNOTOPTIONAL an argument passed as missing (VT_ERROR DISP_E_PARAMNOTFOUND)
//   DISP_E_EXCEPTION       the method failed and an EXCEPINFO was given: its scode holds
//                          the method's HRESULT, its description the error info the
//                          object set (when it supports error info for the interface)
//   otherwise              the method's own HRESULT.

#include "platform/atl/dispatch/interface_info.h"

namespace mv::atl {

HRESULT InvokeFromMetadata(const InterfaceInfo& info, IUnknown* self, DISPID member, REFIID riid, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argumentError);

// ids[0] is the member's id; ids[1..] the zero-based positions of the named
// parameters. Unknown names give DISPID_UNKNOWN in their place and
// DISP_E_UNKNOWNNAME.
HRESULT IdsOfNamesFromMetadata(const InterfaceInfo& info, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids);

}  // namespace mv::atl
