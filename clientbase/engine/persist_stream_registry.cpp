/*
 * Moves an object's IPersistStream state to and from a registry value by way of a stream over
 * global memory. Loading copies the value into a block and lets the object read it, giving up
 * quietly at a failure. Saving lets the object write to a growing stream, then stores the written
 * part and throws on failure. Freeing and unlocking are tied to scope, so the order of
 * declarations decides the order of cleanup.
 */
#include "clientbase/engine/persist_stream_registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/com/global_memory.h"
#include "platform/com/stream.h"

namespace mv::client {

namespace {

// A global memory block freed on every way out.
class GlobalBlock {
public:
    explicit GlobalBlock(HGLOBAL block) : block_(block) {}
    ~GlobalBlock() {
        if (block_) GlobalFree(block_);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    HGLOBAL Get() const { return block_; }

private:
    HGLOBAL block_;
};

// The address of a locked block, unlocked on every way out.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : block_(block), data_(GlobalLock(block)) {}
    ~LockedBlock() {
        if (data_) GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    void* Data() const { return data_; }

private:
    HGLOBAL block_;
    void* data_;
};

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

}  // namespace

void LoadPersistStreamFromRegistry(IDispatch* object, RegistryInterface& file, const char* valueName) noexcept {
    try {
        if (!object) return;
        std::vector<BYTE> bytes;
        if (!file.ReadBinary(valueName, bytes)) return;
        // The block may be larger than asked for; zero filling gives the spare bytes, which the
        // stream also exposes, a defined value.
        GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size()));
        if (!block.Get()) return;
        {
            LockedBlock locked(block.Get());
            if (!locked.Data()) return;
            std::memcpy(locked.Data(), bytes.data(), bytes.size());
        }
        ComPtr<IStream> stream;
        // FALSE leaves the block with GlobalBlock, which is declared first and so frees it after
        // the stream is released; TRUE would free it twice.
        if (FAILED(CreateStreamOnHGlobal(block.Get(), FALSE, stream.ReleaseAndGetAddressOf()))) return;
        ComPtr<IPersistStream> persist;
        if (FAILED(object->QueryInterface(IidOf<IPersistStream>(), persist.ReleaseAndGetVoidAddressOf())) ||
            !persist)
            return;
        persist->Load(stream.Get());
    } catch (...) {
        // A stored object that cannot be loaded keeps its state.
    }
}

void SavePersistStreamToRegistry(IDispatch* object, RegistryInterface& file, const char* valueName) {
    if (!object) throw E_POINTER;
    ComPtr<IPersistStream> persist;
    Check(object->QueryInterface(IidOf<IPersistStream>(), persist.ReleaseAndGetVoidAddressOf()));
    if (!persist) throw E_NOINTERFACE;
    ComPtr<IStream> stream;
    // TRUE gives the block to the stream, so no GlobalBlock is used here.
    Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf()));
    Check(persist->Save(stream.Get(), FALSE));
    HGLOBAL block = nullptr;
    Check(GetHGlobalFromStream(stream.Get(), &block));
    // Only the bytes the object wrote: the block keeps spare room beyond
    // them, whose leftover memory must not reach the registry.
    STATSTG stat{};
    Check(stream->Stat(&stat, STATFLAG_NONAME));
    // An object that wrote 300 bytes into a block of 512 gets a value of 300 bytes.
    const SIZE_T size = std::min<SIZE_T>(GlobalSize(block), static_cast<SIZE_T>(stat.cbSize.QuadPart));
    // Declared after the stream, so the block is unlocked before the stream's release frees it.
    LockedBlock locked(block);
    if (!locked.Data()) throw E_OUTOFMEMORY;
    file.WriteBinary(valueName, locked.Data(), size);
}

}  // namespace mv::client
