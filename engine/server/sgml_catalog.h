#pragma once
// The per-user SGML catalog: document type identifiers and the markup-scheme
// files that describe them, kept under HKEY_CURRENT_USER as the values
// "DocTypes<i>" and "FilePath<i>" of Software\Merovance\SGMLCatalog, with
// indices from 0 and no gaps.

#include <string>
#include <vector>

#include "engine/base/registry_interface.h"

namespace mv {

class SGMLCatalogPrefFile : public RegistryInterface {
public:
    // The catalog key, created when missing; null on failure.
    HKEY OpenKey() override;
    void CloseKey(HKEY key) override;

    // The document types in index order, up to the first missing one.
    std::vector<std::u16string> ReadCatalogDocTypes();
    // The file of the first entry whose identifier equals docType exactly;
    // false when there is none or its path cannot be read.
    bool LookUpCatalogFile(const std::u16string& docType, std::string& filePath);
};

}  // namespace mv
