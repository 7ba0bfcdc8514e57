/*
 * Implements an automation object that can be aggregated, together with its class factory. Create
 * makes the object and asks its inner IUnknown for the wanted interface; that inner part keeps the
 * reference count and decides which interfaces are answered. Calls by name or number are resolved
 * from interface metadata and run on the same table that direct callers use. Each object holds a
 * lock on the application for as long as it lives.
 */
#include "commonui/common_interface.h"

#include <new>

#include "commonui/applet_window.h"
#include "commonui/common_ui_app.h"
#include "examples/applet/version_strings.h"
#include "platform/atl/dispatch/dispatch_from_metadata.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"

namespace mv::commonui {

namespace {

const atl::InterfaceInfo& Description() { return atl::InterfaceMetadata<ICommonInterface>::info; }

// The applet protocol's interfaces that the one table answers.
bool OnTheTable(REFIID riid) {
    // IUnknown is not in the list because Inner answers it with itself, not with the table.
    return riid == IID_IDispatch || riid == IID_IPiloVersion || riid == IID_IAppletInterface ||
           riid == IID_IAppletInterface2 || riid == IID_IAppletInterface3 || riid == IID_IAppletInterface4 ||
           riid == IID_ICommonInterface;
}

class CommonInterfaceFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        return CommonInterface::Create(outer, riid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        // The same pair of calls that an object's constructor and destructor make, so each lock
        // needs its own unlock.
        if (lock) {
            CPiloCommonUIApp::Instance().LockApp();
        } else {
            CPiloCommonUIApp::Instance().UnlockApp();
        }
        return S_OK;
    }
};

}  // namespace

HRESULT CommonInterface::Create(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // COM lets an aggregating object ask only for IUnknown at creation: it needs the inner one to
    // control this object's lifetime, and from any other interface it could not reach it.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    auto* created = new (std::nothrow) CommonInterface(outer);
    if (!created) return E_OUTOFMEMORY;
    // Holds the object during the query. The Release below ends that hold: after a success the
    // caller's reference remains, after a failure none does and the object deletes itself.
    created->inner_.AddRef();
    const HRESULT result = created->inner_.QueryInterface(riid, object);
    created->inner_.Release();
    return result;
}

// Without an aggregating object outer_ points to the object's own inner part, so it is never null.
CommonInterface::CommonInterface(IUnknown* outer) : outer_(outer ? outer : &inner_) {
    CPiloCommonUIApp::Instance().LockApp();
}

CommonInterface::~CommonInterface() { CPiloCommonUIApp::Instance().UnlockApp(); }

HRESULT CommonInterface::Inner::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
    } else if (OnTheTable(riid)) {
        // Every interface of the map is a prefix of the one table.
        *object = owner_.Table();
    } else {
        return E_NOINTERFACE;
    }
    // The reference is taken through the pointer handed out, not on Inner directly: in an
    // aggregate, COM has the table's references counted by the outer object and only those of the
    // inner IUnknown here. The cast from void* needs IUnknown to be at the start of what was
    // stored.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG CommonInterface::Inner::AddRef() { return owner_.refs_.Increment(); }

ULONG CommonInterface::Inner::Release() {
    const ULONG left = owner_.refs_.Decrement();
    // Inner is a member of the owner, so it is destroyed by this delete as well; only the local
    // count may be used afterwards.
    if (left == 0) delete &owner_;
    return left;
}

HRESULT CommonInterface::GetTypeInfoCount(UINT* count) {
    if (!count) return E_INVALIDARG;
    *count = 1;
    return S_OK;
}

HRESULT CommonInterface::GetTypeInfo(UINT index, LCID /*lcid*/, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    // GetTypeInfoCount reports one description, so 0 is the only valid index.
    if (index != 0) return DISP_E_BADINDEX;
    return atl::CreateInterfaceTypeInfo(Description(), info);
}

HRESULT CommonInterface::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID /*lcid*/, DISPID* ids) {
    // Names are looked up in the description of ICommonInterface, while Invoke uses that of
    // IAppletInterface2, so the ids of both must agree.
    return atl::IdsOfNamesFromMetadata(Description(), riid, names, count, ids);
}

HRESULT CommonInterface::Invoke(DISPID member, REFIID riid, LCID /*lcid*/, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    // ICommonInterface adds no member to IAppletInterface2: its members are
    // called through the interface that declares them, which this object is
    // (it is no ICommonInterface, only laid out like one).
    return atl::InvokeFromMetadata(atl::InterfaceMetadata<IAppletInterface2>::info, Table(), member, riid, flags,
                                   params, result, exception, argumentError);
}

HRESULT CommonInterface::GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) {
    return applet::AnswerVersion(bstrTitle, bstrPath, bstrVersion);
}

// Accepted without any action, like the two commands below, so S_OK tells a caller nothing about a
// window having appeared.
HRESULT CommonInterface::Show() { return S_OK; }

HRESULT CommonInterface::PanelCommand(LONG /*lCommand*/, BSTR /*bstrCommand*/) { return S_OK; }

HRESULT CommonInterface::Command(LONG /*lCommand*/, BSTR /*bstrCommand*/) { return S_OK; }

HRESULT CommonInterface::GetHwnd(LONG* hwnd) { return AppletGetHwnd(hwnd); }

// The answer is left as the caller set it.
HRESULT CommonInterface::Inquire(LONG* /*bResult*/) { return S_OK; }

// The Ex forms drop their interface argument and forward to the plain forms through the table, so
// a change to a plain form reaches both.
HRESULT CommonInterface::ShowEx(IDispatch* /*dispInterface*/) { return Table()->Show(); }

HRESULT CommonInterface::PanelCommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* /*dispInterface*/) {
    return Table()->PanelCommand(lCommand, bstrCommand);
}

HRESULT CommonInterface::CommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* /*dispInterface*/) {
    return Table()->Command(lCommand, bstrCommand);
}

// lReturn is not written, so a caller must check the result before reading it.
HRESULT CommonInterface::Quit(LONG* /*lReturn*/) { return E_NOTIMPL; }

ComPtr<IClassFactory> MakeCommonInterfaceFactory() { return ComPtr<IClassFactory>(new CommonInterfaceFactory()); }

}  // namespace mv::commonui
