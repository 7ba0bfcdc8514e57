#pragma once
// A program's own preference file: the key
// HKEY_CURRENT_USER\Software\<maker>\TenzoMulti\<application>\<file name>,
// walked (and created where missing) anew for every single read or write, so
// that nothing is held between accesses.

#include <string>

#include "clientbase/appbase/registry_interface.h"

namespace mv::client {

class PrefFile : public RegistryInterface {
protected:
    PrefFile() = default;

    // Names the key (the product-line word is always "TenzoMulti") and creates
    // the chain once. Subclasses call it from their constructors.
    void SetLocation(std::string maker, std::string application, std::string fileName);

    HKEY OpenKey() override;
    void CloseKey(HKEY key) override;

private:
    std::string maker_;
    std::string productLine_;
    std::string application_;
    std::string fileName_;
};

}  // namespace mv::client
