#pragma once
// The common interface utility's class: the applet protocol on one dual table
// laid out as IAppletInterface4, of which every interface it answers is a
// prefix; IDispatch as ICommonInterface describes it. It can be the inner
// object of an aggregate and answers no ISupportErrorInfo. Each object holds
// one application lock and one module lock.

#include "interfaces/commonui.h"
#include "interfaces/commonui_dispatch.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/com_ptr.h"
#include "platform/com/ref_count.h"

namespace mv::commonui {

class CommonInterface final : public IAppletInterface4 {
public:
    // A new object, plain or as the inner object of `outer` (then only
    // IID_IUnknown may be asked for, as COM requires).
    static HRESULT Create(IUnknown* outer, REFIID riid, void** object);

    // IUnknown: the outer object's when aggregated.
    HRESULT QueryInterface(REFIID riid, void** object) override { return outer_->QueryInterface(riid, object); }
    ULONG AddRef() override { return outer_->AddRef(); }
    ULONG Release() override { return outer_->Release(); }

    // IDispatch, from ICommonInterface's description.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

    HRESULT GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) override;
    HRESULT Show() override;
    HRESULT PanelCommand(LONG lCommand, BSTR bstrCommand) override;
    HRESULT Command(LONG lCommand, BSTR bstrCommand) override;
    HRESULT GetHwnd(LONG* hwnd) override;
    HRESULT Inquire(LONG* bResult) override;
    HRESULT ShowEx(IDispatch* dispInterface) override;
    HRESULT PanelCommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* dispInterface) override;
    HRESULT CommandEx(LONG lCommand, BSTR bstrCommand, IDispatch* dispInterface) override;
    HRESULT Quit(LONG* lReturn) override;

private:
    // The object's own IUnknown, which the aggregate holds.
    class Inner final : public IUnknown {
    public:
        explicit Inner(CommonInterface& owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;

    private:
        CommonInterface& owner_;
    };

    explicit CommonInterface(IUnknown* outer);
    ~CommonInterface();
    IAppletInterface4* Table() { return this; }

    atl::ServerLock moduleLock_;
    RefCount refs_;
    Inner inner_{*this};
    IUnknown* outer_;
};

// The class object: creates objects, aggregated or not, and holds the
// application while locked.
ComPtr<IClassFactory> MakeCommonInterfaceFactory();

}  // namespace mv::commonui
