/*
 * Turns a tree of storage nodes into one flat byte image and back, and moves that image to and
 * from disk. Writing builds the whole image in memory before a file is touched; reading loads the
 * whole file, checks the leading magic and parses the rest in one forward pass. Writer::Storage
 * and Reader::Storage mirror each other field by field, so a change to one needs the same change
 * in the other. Stream bytes are copied under the stream's own mutex, but the node tree is walked
 * without a lock, so callers must keep it from changing meanwhile.
 */
#include "platform/com/storage_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace mv::com {

namespace {

constexpr char kMagic[8] = {'M', 'V', 'S', 'T', 'G', '\x01', '\r', '\n'};
constexpr BYTE kStorage = 1;
constexpr BYTE kStream = 2;
// Deeper trees than this are damage, not data; keeps the reader's recursion bounded.
constexpr int kMaxDepth = 64;

class Writer {
public:
    void U8(BYTE v) { out_.push_back(static_cast<char>(v)); }
    // Shifts out the low byte first whatever the machine's own byte order: 0x0102 is stored as 02
    // 01. U32 and U64 work the same way.
    void U16(WORD v) {
        for (int i = 0; i < 2; ++i) U8(static_cast<BYTE>(v >> (8 * i)));
    }
    void U32(DWORD v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<BYTE>(v >> (8 * i)));
    }
    void U64(ULONGLONG v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<BYTE>(v >> (8 * i)));
    }
    void Bytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
    void Guid(const GUID& g) {
        U32(g.Data1);
        U16(g.Data2);
        U16(g.Data3);
        Bytes(g.Data4, 8);
    }
    // Recurses depth first, so a sub-storage's whole body sits between its own name and the next
    // sibling. The count goes out ahead of the elements because nothing in the format marks their
    // end.
    void Storage(const StorageNode& node) {
        Guid(node.clsid);
        U32(node.stateBits);
        U32(static_cast<DWORD>(node.elements.size()));
        for (const auto& element : node.elements) {
            U8(element.storage ? kStorage : kStream);
            U32(static_cast<DWORD>(element.name.size()));
            for (char16_t c : element.name) U16(c);
            if (element.storage) {
                Storage(*element.storage);
            } else {
                // Size and bytes are taken under one lock, so the length written matches the bytes
                // that follow it even if another thread resizes the stream.
                std::lock_guard lock(element.stream->mutex);
                U64(element.stream->bytes.size());
                Bytes(element.stream->bytes.data(), element.stream->bytes.size());
            }
        }
    }
    const std::string& Text() const { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(const std::string& data) : data_(data) {}

    bool U8(BYTE* v) {
        if (pos_ + 1 > data_.size()) return false;
        *v = static_cast<BYTE>(data_[pos_++]);
        return true;
    }
    template <class T>
    bool Little(T* v, int bytes) {
        if (pos_ + bytes > data_.size()) return false;
        T value = 0;
        for (int i = 0; i < bytes; ++i) value |= static_cast<T>(static_cast<BYTE>(data_[pos_ + i])) << (8 * i);
        pos_ += bytes;
        *v = value;
        return true;
    }
    bool Guid(GUID* g) {
        if (!Little(&g->Data1, 4) || !Little(&g->Data2, 2) || !Little(&g->Data3, 2)) return false;
        if (pos_ + 8 > data_.size()) return false;
        std::memcpy(g->Data4, data_.data() + pos_, 8);
        pos_ += 8;
        return true;
    }
    // Fills node as it goes, so a false return can leave it half built; ReadStorageFile therefore
    // passes a local node. The root is depth 0, so nesting down to depth 64 is read and depth 65
    // fails.
    bool Storage(StorageNode* node, int depth) {
        if (depth > kMaxDepth) return false;
        DWORD count = 0;
        if (!Guid(&node->clsid) || !Little(&node->stateBits, 4) || !Little(&count, 4)) return false;
        for (DWORD i = 0; i < count; ++i) {
            BYTE kind = 0;
            DWORD nameLength = 0;
            if (!U8(&kind) || !Little(&nameLength, 4)) return false;
            // Checked before the name loop, so a damaged length such as 0xFFFFFFFF ends the parse
            // here.
            if (nameLength > 31 || (kind != kStorage && kind != kStream)) return false;
            StorageElement element;
            for (DWORD k = 0; k < nameLength; ++k) {
                WORD c = 0;
                if (!Little(&c, 2)) return false;
                element.name.push_back(static_cast<char16_t>(c));
            }
            if (kind == kStorage) {
                element.storage = std::make_shared<StorageNode>();
                if (!Storage(element.storage.get(), depth + 1)) return false;
            } else {
                ULONGLONG size = 0;
                // Compared by subtraction because pos_ + size could wrap for a huge size, while
                // pos_ stays within data_. With 50 bytes and pos_ at 47, a size of 3 passes and 4
                // fails.
                if (!Little(&size, 8) || size > data_.size() - pos_) return false;
                element.stream = std::make_shared<StreamNode>();
                element.stream->bytes.assign(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                             data_.begin() + static_cast<std::ptrdiff_t>(pos_ + size));
                pos_ += size;
            }
            node->elements.push_back(std::move(element));
        }
        return true;
    }
    bool AtEnd() const { return pos_ == data_.size(); }

private:
    // Held by reference, so the string must outlive the reader.
    const std::string& data_;
    // Starts behind the magic, so the caller must have checked that those 8 bytes are there.
    std::size_t pos_ = sizeof kMagic;
};

}  // namespace

// Turns the vector's exceptions into result codes; on failure the old bytes stay as they were.
// Growth adds zero bytes and may move the buffer, so a pointer got earlier from Data() must not be
// kept across a call.
HRESULT StreamNode::Resize(ULONGLONG size) {
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    } catch (const std::length_error&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

std::shared_ptr<StorageNode> CopyTree(const StorageNode& node) {
    auto copy = std::make_shared<StorageNode>();
    copy->clsid = node.clsid;
    copy->stateBits = node.stateBits;
    for (const auto& element : node.elements) {
        StorageElement e;
        e.name = element.name;
        if (element.storage) {
            e.storage = CopyTree(*element.storage);
        } else {
            e.stream = std::make_shared<StreamNode>();
            // Only the source is locked, as no other thread can see the new node yet.
            std::lock_guard lock(element.stream->mutex);
            e.stream->bytes = element.stream->bytes;
        }
        copy->elements.push_back(std::move(e));
    }
    return copy;
}

HRESULT WriteStorageFile(const std::filesystem::path& path, const StorageNode& root) {
    Writer writer;
    writer.Bytes(kMagic, sizeof kMagic);
    writer.Storage(root);
    auto temporary = path;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return STG_E_ACCESSDENIED;
        out.write(writer.Text().data(), static_cast<std::streamsize>(writer.Text().size()));
        // Flushed explicitly so that a full disk shows in the stream state here; the destructor
        // could not report it.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return STG_E_WRITEFAULT;
        }
    }
    std::error_code error;
    // Until this step succeeds the old file at path is untouched, so each failure above leaves the
    // previous contents readable.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return STG_E_WRITEFAULT;
    }
    return S_OK;
}

HRESULT ReadStorageFile(const std::filesystem::path& path, StorageNode* root) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code error;
        return std::filesystem::exists(path, error) ? STG_E_ACCESSDENIED : STG_E_FILENOTFOUND;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < sizeof kMagic || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return STG_E_FILEALREADYEXISTS;
    Reader reader(data);
    StorageNode node;
    // Bytes left over after the root count as damage too. The smallest file that passes has 32
    // bytes: 8 of magic, 16 of class id, 4 of state bits and 4 of a zero count.
    if (!reader.Storage(&node, 0) || !reader.AtEnd()) return STG_E_DOCFILECORRUPT;
    *root = std::move(node);
    return S_OK;
}

// A missing, unreadable or too short file gives false, since gcount then falls short of 8.
bool HasStorageMagic(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[sizeof kMagic] = {};
    in.read(head, sizeof head);
    return in.gcount() == sizeof head && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

}  // namespace mv::com
