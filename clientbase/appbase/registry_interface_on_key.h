#pragma once
// Typed access on a key that is already open: the object owns the handle and
// closes it when destroyed, unless Detach gave it back to a lender first.

#include "clientbase/appbase/registry_interface.h"

namespace mv::client {

class RegistryInterfaceOnKey : public RegistryInterface {
public:
    explicit RegistryInterfaceOnKey(HKEY key) : key_(key) {}
    ~RegistryInterfaceOnKey() override;

    // Forgets the handle without closing it.
    void Detach() { key_ = nullptr; }
    HKEY Key() const { return key_; }

protected:
    HKEY OpenKey() override { return key_; }
    void CloseKey(HKEY) override {}

private:
    HKEY key_;
};

}  // namespace mv::client
