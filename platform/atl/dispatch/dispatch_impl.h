#pragma once
// IDispatch for an object that implements a described dual interface:
//
//   #include "interfaces/engine_dispatch.h"
//   class Sink final : public mv::atl::DispatchObject<mv::atl::DispatchImpl<ITranslationSink>> {
//       HRESULT WriteCharacters(BSTR data) override;
//   };
//
// Invoke reaches the same vtable method a direct caller reaches, through the
// interface's generated metadata (see dispatch_from_metadata.h for the rules).
// Each dual interface of an object gets its own DispatchImpl, so IDispatch
// calls through any of them see that interface's members.

#include "platform/atl/dispatch/dispatch_from_metadata.h"
#include "platform/atl/dispatch/interface_info.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/com/com_object.h"
#include "platform/com/interface_table.h"

namespace mv::atl {

template <class Interface>
class DispatchImpl : public Interface {
public:
    using interface_type = Interface;

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_INVALIDARG;
        *count = 1;
        return S_OK;
    }

    HRESULT GetTypeInfo(UINT index, LCID /*lcid*/, ITypeInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return CreateInterfaceTypeInfo(Metadata(), info);
    }

    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID /*lcid*/, DISPID* ids) override {
        return IdsOfNamesFromMetadata(Metadata(), riid, names, count, ids);
    }

    HRESULT Invoke(DISPID member, REFIID riid, LCID /*lcid*/, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override {
        return InvokeFromMetadata(Metadata(), static_cast<Interface*>(this), member, riid, flags, params, result,
                                  exception, argumentError);
    }

    static const InterfaceInfo& Metadata() { return InterfaceMetadata<Interface>::info; }
};

namespace detail {
template <class T>
struct IsDispatchImpl : std::false_type {};
template <class I>
struct IsDispatchImpl<DispatchImpl<I>> : std::true_type {};

template <class First, class... Rest>
struct FirstDispatchImpl {
    using type = std::conditional_t<IsDispatchImpl<First>::value, First, typename FirstDispatchImpl<Rest...>::type>;
};
template <class Last>
struct FirstDispatchImpl<Last> {
    using type = Last;
};
}  // namespace detail

// A COM object over the listed bases (interfaces and DispatchImpl<I>s) that
// also answers IDispatch, with the first DispatchImpl among them.
template <class... Bases>
class DispatchObject : public ComObject<Bases...> {
public:
    using DefaultDispatch = typename detail::FirstDispatchImpl<Bases...>::type;
    static_assert(detail::IsDispatchImpl<DefaultDispatch>::value, "DispatchObject needs a DispatchImpl base");

    HRESULT QueryInterface(REFIID riid, void** out) override {
        return QueryInterfaceTable<Bases..., Via<IDispatch, DefaultDispatch>>(this, riid, out);
    }
};

}  // namespace mv::atl

// A DispatchImpl answers QueryInterface for the interface it implements.
namespace mv {
template <class Interface>
struct InterfaceId<atl::DispatchImpl<Interface>> {
    static constexpr IID value = InterfaceId<Interface>::value;
};
}  // namespace mv
