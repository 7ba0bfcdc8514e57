#pragma once
// Holds one interface of a client object, asked for once: null when the
// object is null or does not answer the interface.

#include "platform/com/com_ptr.h"

namespace mv {

template <class Interface>
class SimpleComHelper {
public:
    explicit SimpleComHelper(IUnknown* object) {
        if (object) object->QueryInterface(IidOf<Interface>(), interface_.ReleaseAndGetVoidAddressOf());
    }
    virtual ~SimpleComHelper() = default;
    SimpleComHelper(const SimpleComHelper&) = delete;
    SimpleComHelper& operator=(const SimpleComHelper&) = delete;

    Interface* Get() const { return interface_.Get(); }
    explicit operator bool() const { return interface_ != nullptr; }

private:
    ComPtr<Interface> interface_;
};

}  // namespace mv
