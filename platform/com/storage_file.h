#pragma once
// The tree of a storage and the file format it is kept in.
//
// File layout (integers little-endian):
//   magic      8 bytes "MVSTG\x01\r\n" (the line ending catches text-mode damage)
//   root       storage body
// storage body:
//   clsid      16 bytes (Data1 u32, Data2 u16, Data3 u16, Data4 8 bytes)
//   stateBits  u32
//   count      u32, number of elements
//   elements   count times: kind u8 (1 storage, 2 stream), name length u32
//              in UTF-16 units, name (UTF-16LE), then a storage body or a
//              stream body (size u64, then the bytes)
// Files are replaced whole: written beside the target and renamed over it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/byte_stream.h"

namespace mv::com {

struct StreamNode final : ByteStore {
    std::vector<BYTE> bytes;

    ULONGLONG Size() const override { return bytes.size(); }
    HRESULT Resize(ULONGLONG size) override;
    BYTE* Data() override { return bytes.data(); }
};

struct StorageNode;

struct StorageElement {
    std::u16string name;
    std::shared_ptr<StreamNode> stream;    // set for a stream
    std::shared_ptr<StorageNode> storage;  // set for a storage
};

struct StorageNode {
    CLSID clsid{};
    DWORD stateBits = 0;
    std::vector<StorageElement> elements;
};

// Deep copy (stream bytes included).
std::shared_ptr<StorageNode> CopyTree(const StorageNode& node);

HRESULT WriteStorageFile(const std::filesystem::path& path, const StorageNode& root);
// STG_E_FILENOTFOUND, STG_E_FILEALREADYEXISTS (not a storage file) or STG_E_DOCFILECORRUPT.
HRESULT ReadStorageFile(const std::filesystem::path& path, StorageNode* root);
bool HasStorageMagic(const std::filesystem::path& path);

}  // namespace mv::com
