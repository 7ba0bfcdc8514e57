/*
 * Registers and unregisters one add-in file: its class and host key in the registry, and its
 * package in the office profile. The package is shared by several designers, so both directions
 * first ask the registry whether another designer of it has a class key, and touch the profile
 * only if none has. Registering goes from class to package to host key. Failures are reported
 * through Fail and come back as an HRESULT.
 */
#include "officeaddins/package/addin_file_registration.h"

#include <dlfcn.h>

#include "officeaddins/common/addin_messages.h"
#include "officeaddins/package/designer_host.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_profile.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {

namespace {

constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040201);  // SELFREG_E_CLASS

std::string Utf8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

// Creates the key with any missing parents, or opens the one that is there, so registering twice
// overwrites. A null name writes the key's default value. The size counts the closing null, as
// REG_SZ wants: "abc" is stored as 4 bytes.
bool WriteString(HKEY root, const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool WriteDword(HKEY root, const std::string& path, const char* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok =
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Asks for read access alone. An open that fails for whatever reason counts as a missing key.
bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::string ClassKey(const AddinIdentity& identity) { return "CLSID\\" + Utf8(identity.clsid); }

void Fail(const AddinIdentity& identity, const std::string& what, const char* place) {
    ReportAddinError(identity, AddinError{kInternalErrorNumber, ToWide(what, CP_UTF8)}, ToWide(place, CP_UTF8));
}

// Designers are told apart by address, not by ProgID: file.identity must be the very object listed
// in packageDesigners, or the designer would count itself as another one and the package would
// never be added or removed.
bool OtherDesignerRegistered(const AddinFile& file) {
    for (const AddinIdentity* other : file.packageDesigners)
        if (other != file.identity && KeyExists(HKEY_CLASSES_ROOT, ClassKey(*other))) return true;
    return false;
}

// The results are ignored on purpose: a key that is already gone is the state wanted, so this also
// serves to undo a registration and to repeat a removal.
void RemoveClass(const AddinIdentity& identity) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey(identity).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, Utf8(identity.progId).c_str());
}
}  // namespace

HRESULT RegisterAddinFile(const AddinFile& file) {
    const AddinIdentity& identity = *file.identity;
    // The package is added once, by the first of its designers.
    const bool packageAdded = OtherDesignerRegistered(file);
    const std::string progId = Utf8(identity.progId);
    const std::string classKey = ClassKey(identity);
    // The chain stops at the first write that fails. The class key and the ProgID key point at
    // each other, so that either name leads to the other.
    if (!WriteString(HKEY_CLASSES_ROOT, classKey, nullptr, Utf8(identity.friendlyName)) ||
        !WriteString(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr, file.library.string()) ||
        !WriteString(HKEY_CLASSES_ROOT, classKey + "\\ProgID", nullptr, progId) ||
        !WriteString(HKEY_CLASSES_ROOT, progId + "\\CLSID", nullptr, Utf8(identity.clsid))) {
        Fail(identity, "the class cannot be registered", "DllRegisterServer");
        return kClassNotRegistered;
    }
    try {
        if (!packageAdded) office::AddExtensionToProfile(office::DefaultOfficeProfile(), file.oxt);
    } catch (const office::OfficeError& error) {
        // Registering again after the host key alone was taken out finds the
        // package still in the profile: that is the state wanted.
        bool present = false;
        // If the profile cannot be asked either, the package counts as absent and the first error
        // is the one reported.
        try {
            present = office::ExtensionInProfile(office::DefaultOfficeProfile(), file.packageIdentifier);
        } catch (const office::OfficeError&) {
        }
        if (!present) {
            RemoveClass(identity);  // nothing half-registered
            Fail(identity, error.what(), "DllRegisterServer");
            return E_FAIL;
        }
    }
    const std::string hostKey = Utf8(HostKeyOf(identity));
    const std::string friendly = Utf8(identity.friendlyName);
    // Written last, because DesignerHost::ConnectAll loads a designer only when this LoadBehavior
    // is 3: a registration that failed earlier has not switched the designer on.
    if (!WriteString(HKEY_CURRENT_USER, hostKey, "FriendlyName", friendly) ||
        !WriteString(HKEY_CURRENT_USER, hostKey, "Description", friendly) ||
        !WriteDword(HKEY_CURRENT_USER, hostKey, "LoadBehavior", kLoadAtStartup)) {
        Fail(identity, "the host key cannot be written", "DllRegisterServer");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT UnregisterAddinFile(const AddinFile& file) {
    const AddinIdentity& identity = *file.identity;
    const bool packageStays = OtherDesignerRegistered(file);
    // The profile is changed only when the last designer goes, so a running office matters only
    // then. The check comes before the first removal: a refusal leaves the registration whole.
    if (!packageStays && office::OfficeRunsOnProfile(office::DefaultOfficeProfile())) {
        Fail(identity, "the office is running; close it first", "DllUnregisterServer");
        return E_FAIL;
    }
    RemoveClass(identity);
    RegDeleteTreeA(HKEY_CURRENT_USER, Utf8(HostKeyOf(identity)).c_str());
    if (packageStays) return S_OK;
    // The class and host key are gone by now. After a failure here, unregistering again passes
    // over them and tries the package once more.
    try {
        office::RemoveExtensionFromProfile(office::DefaultOfficeProfile(), file.packageIdentifier);
    } catch (const office::OfficeError& error) {
        Fail(identity, error.what(), "DllUnregisterServer");
        return E_FAIL;
    }
    return S_OK;
}

// The anchor must be an address inside the add-in library, since dladdr turns it into that
// library's file name. With /opt/a/x.so and package "p", the package file is /opt/a/p.oxt and the
// identifier "mv.officeaddins.p". The path is made absolute because it goes into the registry,
// where a relative one would depend on the reader's working directory.
AddinFile ThisAddinFile(const AddinIdentity& identity, const std::string& package, const void* anchor) {
    AddinFile file{&identity, {}, {}, "mv.officeaddins." + package, {}};
    Dl_info info{};
    if (dladdr(anchor, &info) && info.dli_fname) file.library = std::filesystem::absolute(info.dli_fname);
    file.oxt = file.library.parent_path() / (package + ".oxt");
    for (const PackageDesigner& designer : PackageDesigners()) file.packageDesigners.push_back(designer.identity);
    return file;
}

}  // namespace mv::officeaddins
