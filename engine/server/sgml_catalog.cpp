#include "engine/server/sgml_catalog.h"

#include <cstdio>

#include "platform/win32/registry.h"

namespace mv {

namespace {

// Read access plus the rights to create subkeys and set values.
constexpr REGSAM kCatalogAccess = 0x2001F;

std::string ValueName(const char* prefix, std::size_t index) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", prefix, static_cast<int>(index));
    return name;
}

}  // namespace

HKEY SGMLCatalogPrefFile::OpenKey() {
    HKEY software = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, kCatalogAccess, &software) != ERROR_SUCCESS) return nullptr;
    HKEY maker = nullptr;
    HKEY catalog = nullptr;
    if (RegCreateKeyExA(software, "Merovance", 0, nullptr, REG_OPTION_NON_VOLATILE, kCatalogAccess, nullptr, &maker,
                        nullptr) == ERROR_SUCCESS) {
        if (RegCreateKeyExA(maker, "SGMLCatalog", 0, nullptr, REG_OPTION_NON_VOLATILE, kCatalogAccess, nullptr,
                            &catalog, nullptr) != ERROR_SUCCESS)
            catalog = nullptr;
        RegCloseKey(maker);
    }
    RegCloseKey(software);
    return catalog;
}

void SGMLCatalogPrefFile::CloseKey(HKEY key) {
    if (key) RegCloseKey(key);
}

std::vector<std::u16string> SGMLCatalogPrefFile::ReadCatalogDocTypes() {
    std::vector<std::u16string> docTypes;
    for (std::size_t i = 0;; ++i) {
        std::u16string docType;
        if (!ReadWideString(ValueName("DocTypes", i).c_str(), docType)) break;
        docTypes.push_back(std::move(docType));
    }
    return docTypes;
}

bool SGMLCatalogPrefFile::LookUpCatalogFile(const std::u16string& docType, std::string& filePath) {
    const std::vector<std::u16string> docTypes = ReadCatalogDocTypes();
    for (std::size_t i = 0; i < docTypes.size(); ++i) {
        if (docTypes[i] == docType) return ReadString(ValueName("FilePath", i).c_str(), filePath);
    }
    return false;
}

}  // namespace mv
