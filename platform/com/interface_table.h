#pragma once
// QueryInterface from a table of interfaces in a declared order.
//
//   HRESULT QueryInterface(REFIID riid, void** out) override {
//       return mv::QueryInterfaceTable<ITranslationEngine3,
//                                      mv::Via<IDispatch, ITranslationEngine3>,
//                                      ISupportErrorInfo>(this, riid, out);
//   }
//
// Entries are tried in the order written. IUnknown is always answered, with
// the first entry's IUnknown, so that every QueryInterface for IUnknown on one
// object yields the same pointer (COM identity). mv::Via<I, Path> names an
// interface reached through another one, for bases that several entries
// share (IDispatch of several dual interfaces). Unknown IIDs give
// E_NOINTERFACE with *out null.

#include <type_traits>

#include "platform/com/unknown.h"

namespace mv {

template <class Interface, class Path = Interface>
struct Via {
    using interface_type = Interface;
    using path_type = Path;
};

namespace detail {
template <class Entry>
struct EntryTraits {
    using interface_type = Entry;
    using path_type = Entry;
};
template <class Interface, class Path>
struct EntryTraits<Via<Interface, Path>> {
    using interface_type = Interface;
    using path_type = Path;
};

template <class Entry, class Self>
typename EntryTraits<Entry>::interface_type* EntryPointer(Self* self) {
    using Traits = EntryTraits<Entry>;
    auto* path = static_cast<typename Traits::path_type*>(self);
    return static_cast<typename Traits::interface_type*>(path);
}
}  // namespace detail

template <class First, class... Rest, class Self>
HRESULT QueryInterfaceTable(Self* self, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    IUnknown* found = nullptr;
    void* pointer = nullptr;
    auto take = [&](auto* p) {
        found = p;
        pointer = p;
    };
    if (riid == IID_IUnknown) {
        take(detail::EntryPointer<First>(self));
    } else {
        auto match = [&](auto* tag) {
            using Entry = std::remove_pointer_t<decltype(tag)>;
            using Interface = typename detail::EntryTraits<Entry>::interface_type;
            if (!found && riid == IidOf<Interface>()) take(detail::EntryPointer<Entry>(self));
        };
        match(static_cast<First*>(nullptr));
        (match(static_cast<Rest*>(nullptr)), ...);
    }
    if (!found) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *out = pointer;
    return S_OK;
}

}  // namespace mv
