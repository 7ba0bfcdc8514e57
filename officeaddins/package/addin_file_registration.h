#pragma once
// The registration entries of an add-in file (the shared library of one
// designer): its class, the package added to the user's office profile, and
// its host key with the friendly name, description and LoadBehavior 3.
// Unregistering removes the class and the host key, and the package once no
// designer of it is registered.

#include <filesystem>
#include <string>
#include <vector>

#include "officeaddins/common/addin_identity.h"
#include "platform/win32/types.h"

namespace mv::officeaddins {

struct AddinFile {
    const AddinIdentity* identity;
    std::filesystem::path library;       // the add-in file itself
    std::filesystem::path oxt;           // the package that carries the designer
    std::string packageIdentifier;       // the package's identifier in the office
    std::vector<const AddinIdentity*> packageDesigners;  // every designer of that package
};

// S_OK, or an error with the reason in the add-ins' log.
HRESULT RegisterAddinFile(const AddinFile& file);
HRESULT UnregisterAddinFile(const AddinFile& file);

// The add-in file this code is part of, with its package "<package>.oxt"
// beside it.
AddinFile ThisAddinFile(const AddinIdentity& identity, const std::string& package, const void* anchor);

}  // namespace mv::officeaddins

// Defines the add-in file's DllRegisterServer and DllUnregisterServer for the
// designer `host` (an AddinHost) of the package `package` (its .oxt name).
#define MV_OFFICE_ADDIN_FILE_ENTRIES(host, package)                                                          \
    namespace {                                                                                              \
    int mvAddinFileAnchor;                                                                                   \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                          \
        return ::mv::officeaddins::RegisterAddinFile(::mv::officeaddins::ThisAddinFile(                      \
            ::mv::officeaddins::IdentityOf(host), package, &mvAddinFileAnchor));                             \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                        \
        return ::mv::officeaddins::UnregisterAddinFile(::mv::officeaddins::ThisAddinFile(                    \
            ::mv::officeaddins::IdentityOf(host), package, &mvAddinFileAnchor));                             \
    }
