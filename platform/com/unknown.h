#pragma once
// The root interface and the class-object interface, and how an interface
// type names its IID.
//
// Interface layout: an interface is a C++ abstract class (struct) whose pure
// virtual methods are declared in slot order, return HRESULT (AddRef/Release
// return ULONG) and let no exception out. No interface has a virtual
// destructor: objects are destroyed by their own Release.
//
// Interface identity: every interface type T names its IID through the trait
//     mv::InterfaceId<T>::value   (a constexpr IID)
// specialised once per interface, at global namespace scope, with
//     MV_INTERFACE_ID(ITranslationEngine3, "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX")
// right after the interface's declaration. mv::IidOf<T>() reads it; ComPtr<T>
// and the QueryInterface tables use it. An interface without a
// specialisation does not compile where its IID is needed, so a derived
// interface can never silently answer with its base's IID. For the
// platform's interfaces the usual IID_<Name> constants exist as well.

#include "platform/com/guid.h"

namespace mv {

template <class Interface>
struct InterfaceId;  // specialised per interface: static constexpr IID value

template <class Interface>
constexpr const IID& IidOf() {
    return InterfaceId<Interface>::value;
}

}  // namespace mv

#define MV_INTERFACE_ID(Interface, text)                        \
    namespace mv {                                              \
    template <>                                                 \
    struct InterfaceId<Interface> {                             \
        static constexpr IID value = ::mv::MakeGuid(text);      \
    };                                                          \
    }

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Typed form: QueryInterface(&p) with p an Interface*.
    template <class Interface>
    HRESULT QueryInterface(Interface** object) {
        return QueryInterface(mv::IidOf<Interface>(), reinterpret_cast<void**>(object));
    }
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

inline constexpr IID IID_IUnknown = mv::MakeGuid("00000000-0000-0000-C000-000000000046");
inline constexpr IID IID_IClassFactory = mv::MakeGuid("00000001-0000-0000-C000-000000000046");

MV_INTERFACE_ID(IUnknown, "00000000-0000-0000-C000-000000000046")
MV_INTERFACE_ID(IClassFactory, "00000001-0000-0000-C000-000000000046")
