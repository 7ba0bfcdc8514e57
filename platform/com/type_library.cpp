/*
 * Writes and removes the registry entries that describe a type library and its automation
 * interfaces. Registration reads the library's attributes, writes the version key with its locale,
 * flags and help entries, then walks the type descriptions and adds an Interface key for each one
 * that automation can marshal. Removal starts from the same key names, so both directions must
 * build version, locale and platform text with the same helpers. It first checks that the entry
 * exists, then deletes matching interfaces, and finally works upward from the platform entry to
 * the library key.
 */
#include "platform/com/type_library.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/registry_access.h"

namespace {

using mv::com::DeleteRegistryKeyIfEmpty;
using mv::com::DeleteRegistryTree;
using mv::com::ReadRegistryString;
using mv::com::RegistrySubKeys;
using mv::com::WriteRegistryString;

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// Lower-case hexadecimal without prefix or padding: 10 becomes a, and locale 1033 becomes 409.
std::u16string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return Ascii(text);
}

// Version 1.10 gives 1.a. UnRegisterTypeLib compares this text exactly with the stored Version
// value, so a change of format would stop it from finding earlier entries.
std::u16string VersionText(WORD major, WORD minor) { return Hex(major) + u"." + Hex(minor); }

std::u16string PlatformName(SYSKIND kind) {
    switch (kind) {
        case SYS_WIN16: return u"win16";
        case SYS_MAC: return u"mac";
        case SYS_WIN64: return u"win64";
        default: return u"win32";
    }
}

// Every registry error becomes the same HRESULT; the particular error code is not passed on.
HRESULT Written(LONG error) { return error == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS; }

// The library attributes, released on every path.
class LibraryAttributes {
public:
    // Keeps a plain pointer without taking a reference, so the library must outlive this object.
    explicit LibraryAttributes(ITypeLib* library) : library_(library) { result_ = library->GetLibAttr(&attributes_); }
    ~LibraryAttributes() {
        if (attributes_) library_->ReleaseTLibAttr(attributes_);
    }
    LibraryAttributes(const LibraryAttributes&) = delete;
    LibraryAttributes& operator=(const LibraryAttributes&) = delete;
    // A null pointer counts as failure even if the call reported success, so after a successful
    // Result the dereferencing operators can be used.
    HRESULT Result() const { return attributes_ ? result_ : E_FAIL; }
    const TLIBATTR& operator*() const { return *attributes_; }
    const TLIBATTR* operator->() const { return attributes_; }

private:
    ITypeLib* library_;
    TLIBATTR* attributes_ = nullptr;
    HRESULT result_;
};

HRESULT RegisterInterface(ITypeInfo* info, const std::u16string& libId, const std::u16string& version) {
    TYPEATTR* attributes = nullptr;
    HRESULT hr = info->GetTypeAttr(&attributes);
    if (FAILED(hr) || !attributes) return FAILED(hr) ? hr : E_FAIL;
    // The needed fields are copied out first, because the attribute block may not be read after
    // ReleaseTypeAttr.
    const TYPEKIND kind = attributes->typekind;
    const WORD flags = attributes->wTypeFlags;
    const GUID iid = attributes->guid;
    info->ReleaseTypeAttr(attributes);

    CLSID proxy{};
    // A pure dispinterface gets the dispatch proxy. A dual one, or an interface marked for
    // automation, gets the other: TKIND_DISPATCH with TYPEFLAG_FDUAL skips this branch and matches
    // the next. Classes, enums, records and unflagged interfaces write nothing and still count as
    // success.
    if (kind == TKIND_DISPATCH && !(flags & TYPEFLAG_FDUAL)) {
        proxy = CLSID_PSDispatch;
    } else if ((kind == TKIND_INTERFACE || kind == TKIND_DISPATCH) &&
               (flags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION))) {
        proxy = CLSID_PSOAInterface;
    } else {
        return S_OK;  // not reachable through automation
    }
    mv::Bstr name;
    // The result is not checked, so a missing name does not stop the registration.
    info->GetDocumentation(MEMBERID_NIL, name.ReleaseAndGetAddressOf(), nullptr, nullptr, nullptr);

    const std::u16string key = u"Interface\\" + mv::FormatGuidW(iid);
    const std::u16string proxyText = mv::FormatGuidW(proxy);
    hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT, key, u"", name.Str()));
    // Each write runs only if the one before it succeeded, so hr holds the first failure. Values
    // written before that stay in the registry.
    if (SUCCEEDED(hr)) hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT, key + u"\\ProxyStubClsid", u"", proxyText));
    if (SUCCEEDED(hr)) hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT, key + u"\\ProxyStubClsid32", u"", proxyText));
    if (SUCCEEDED(hr)) hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT, key + u"\\TypeLib", u"", libId));
    if (SUCCEEDED(hr)) hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT, key + u"\\TypeLib", u"Version", version));
    return hr;
}

}  // namespace

HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDir) {
    if (!library || !fullPath) return E_INVALIDARG;
    LibraryAttributes attributes(library);
    if (FAILED(attributes.Result())) return attributes.Result();

    mv::Bstr name;
    mv::Bstr help;
    library->GetDocumentation(-1, name.ReleaseAndGetAddressOf(), help.ReleaseAndGetAddressOf(), nullptr, nullptr);

    const std::u16string libId = mv::FormatGuidW(attributes->guid);
    const std::u16string version = VersionText(attributes->wMajorVerNum, attributes->wMinorVerNum);
    const std::u16string versionKey = u"TypeLib\\" + libId + u"\\" + version;
    std::u16string helpFolder;
    // Without a help folder, the folder of the library file is used: /opt/app/demo.tlb gives
    // /opt/app.
    if (helpDir) {
        helpFolder = helpDir;
    } else {
        const auto parent = std::filesystem::path(mv::Bstr(fullPath).Utf8()).parent_path().string();
        helpFolder = mv::Bstr(std::string_view(parent)).Str();
    }

    // The version key's default value is the description shown for the library, with the name
    // standing in when there is no help text.
    HRESULT hr = Written(
        WriteRegistryString(HKEY_CLASSES_ROOT, versionKey, u"", help.Empty() ? name.Str() : help.Str()));
    if (SUCCEEDED(hr))
        hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT,
                                         versionKey + u"\\" + Hex(attributes->lcid) + u"\\" +
                                             PlatformName(attributes->syskind),
                                         u"", fullPath));
    if (SUCCEEDED(hr))
        hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT, versionKey + u"\\FLAGS", u"",
                                         Ascii(std::to_string(attributes->wLibFlags).c_str())));
    if (SUCCEEDED(hr)) hr = Written(WriteRegistryString(HKEY_CLASSES_ROOT, versionKey + u"\\HELPDIR", u"", helpFolder));
    if (FAILED(hr)) return hr;

    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        mv::ComPtr<ITypeInfo> info;
        // A description that cannot be fetched is skipped and the rest are still registered; a
        // failed registry write, by contrast, ends the loop.
        if (FAILED(library->GetTypeInfo(i, info.GetAddressOf())) || !info) continue;
        hr = RegisterInterface(info.Get(), libId, version);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT UnRegisterTypeLib(REFGUID libId, WORD majorVersion, WORD minorVersion, LCID lcid, SYSKIND syskind) {
    const std::u16string libText = mv::FormatGuidW(libId);
    const std::u16string version = VersionText(majorVersion, minorVersion);
    const std::u16string libraryKey = u"TypeLib\\" + libText;
    const std::u16string versionKey = libraryKey + u"\\" + version;
    const std::u16string localeKey = versionKey + u"\\" + Hex(lcid);
    // This check comes before any deletion, so a wrong version, locale or platform changes
    // nothing.
    if (!ReadRegistryString(HKEY_CLASSES_ROOT, localeKey + u"\\" + PlatformName(syskind))) return TYPE_E_REGISTRYACCESS;

    // The interfaces that this library version described.
    for (const auto& iid : RegistrySubKeys(HKEY_CLASSES_ROOT, u"Interface")) {
        const std::u16string key = u"Interface\\" + iid;
        const auto owner = ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\TypeLib");
        const auto ownerVersion = ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\TypeLib", u"Version");
        // The stored id is parsed and compared as a GUID, not as text. A missing or unreadable id
        // leaves the key alone, as does a different version.
        const auto parsedOwner = owner ? mv::ParseGuid(std::u16string_view(*owner)) : std::nullopt;
        if (parsedOwner && *parsedOwner == libId && ownerVersion && *ownerVersion == version)
            DeleteRegistryTree(HKEY_CLASSES_ROOT, key);
    }

    DeleteRegistryTree(HKEY_CLASSES_ROOT, localeKey + u"\\" + PlatformName(syskind));
    // The locale key stays if another platform is registered under it. This has to run before the
    // scan below, which would otherwise take the emptied key for a remaining locale.
    DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, localeKey);
    // The version stays while another locale is registered under it.
    bool otherLocale = false;
    for (const auto& child : RegistrySubKeys(HKEY_CLASSES_ROOT, versionKey)) {
        // FLAGS and HELPDIR belong to the version itself; any other child is taken as a locale.
        if (child != u"FLAGS" && child != u"HELPDIR") otherLocale = true;
    }
    if (!otherLocale) DeleteRegistryTree(HKEY_CLASSES_ROOT, versionKey);
    // Another version of the library keeps this key from being empty, and so keeps it in place.
    DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, libraryKey);
    return S_OK;
}
