// Memory streams over global memory blocks.

#include <cstring>

#include "platform/com/byte_stream.h"
#include "platform/com/storage.h"

namespace {

// The block under one or more memory streams. The block may be larger than
// the stream: it grows by half again so that many small writes stay cheap.
class GlobalStore final : public mv::com::ByteStore {
public:
    // A block that is handed in counts as content already written: the stream starts as long as
    // the allocated size of the block, not empty.
    GlobalStore(HGLOBAL block, bool deleteOnRelease)
        : block_(block), deleteOnRelease_(deleteOnRelease), size_(GlobalSize(block)) {}
    ~GlobalStore() override {
        if (deleteOnRelease_) GlobalFree(block_);
    }

    ULONGLONG Size() const override { return size_; }

    HRESULT Resize(ULONGLONG size) override {
        const SIZE_T capacity = GlobalSize(block_);
        if (size > capacity) {
            // Growth example: with a capacity of 100, a request for 101 bytes reallocates to 150,
            // while a request for 400 goes straight to 400. A failed reallocation returns before
            // size_ changes, so the stream keeps its old length and content.
            SIZE_T grown = capacity + capacity / 2;
            if (grown < size) grown = static_cast<SIZE_T>(size);
            if (!GlobalReAlloc(block_, grown, GMEM_MOVEABLE)) return E_OUTOFMEMORY;
        }
        if (size > size_) {
            auto* data = static_cast<BYTE*>(GlobalLock(block_));
            // Bytes past the old end may hold leftovers, because shrinking lowers size_ but keeps
            // the block. After going from 10 bytes to 4 and back to 10, bytes 4 to 9 read as zero.
            std::memset(data + size_, 0, static_cast<SIZE_T>(size - size_));
            GlobalUnlock(block_);
        }
        size_ = size;
        return S_OK;
    }

    BYTE* Data() override {
        // The block does not move while unlocked unless resized, which only
        // happens under the store's mutex.
        auto* data = static_cast<BYTE*>(GlobalLock(block_));
        GlobalUnlock(block_);
        return data;
    }

    HGLOBAL Block() const { return block_; }

private:
    HGLOBAL block_;
    bool deleteOnRelease_;
    ULONGLONG size_;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream) {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    if (!block) {
        // A null handle asks for a new empty block, which GetHGlobalFromStream can hand out later.
        block = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!block) return E_OUTOFMEMORY;
    }
    auto store = std::make_shared<GlobalStore>(block, deleteOnRelease != FALSE);
    auto object = mv::MakeComObject<mv::com::ByteStream>(store, std::u16string(), STGM_READWRITE);
    *stream = object.Detach();
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* block) {
    if (!block) return E_INVALIDARG;
    *block = nullptr;
    auto* object = dynamic_cast<mv::com::ByteStream*>(stream);
    if (!object) return E_INVALIDARG;
    // A byte stream over another kind of store has no global block, so it is refused here.
    auto* store = dynamic_cast<GlobalStore*>(object->Store().get());
    if (!store) return E_INVALIDARG;
    *block = store->Block();
    return S_OK;
}

HRESULT WriteClassStm(LPSTREAM stream, REFCLSID clsid) {
    if (!stream) return E_INVALIDARG;
    BYTE bytes[16];
    // Copied field by field into exactly 16 bytes, the integers in the machine's own byte order.
    // ReadClassStm uses the same offsets, 0, 4, 6 and 8, and the two must change together.
    std::memcpy(bytes, &clsid.Data1, 4);
    std::memcpy(bytes + 4, &clsid.Data2, 2);
    std::memcpy(bytes + 6, &clsid.Data3, 2);
    std::memcpy(bytes + 8, clsid.Data4, 8);
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes, sizeof bytes, &written);
    if (FAILED(hr)) return hr;
    // A write can succeed and still be short; a partial identifier is reported as a full medium.
    return written == sizeof bytes ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT ReadClassStm(LPSTREAM stream, CLSID* clsid) {
    if (!stream || !clsid) return E_INVALIDARG;
    BYTE bytes[16];
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes, sizeof bytes, &read);
    if (FAILED(hr)) return hr;
    // The caller's clsid is not touched until all 16 bytes have arrived.
    if (read != sizeof bytes) return STG_E_READFAULT;
    std::memcpy(&clsid->Data1, bytes, 4);
    std::memcpy(&clsid->Data2, bytes + 4, 2);
    std::memcpy(&clsid->Data3, bytes + 6, 2);
    std::memcpy(clsid->Data4, bytes + 8, 8);
    return S_OK;
}
