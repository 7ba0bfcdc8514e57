#pragma once
// The stream object behind every IStream of this layer: a position over a
// byte store that clones share. Memory streams keep their bytes in a global
// memory block, storage streams in their storage's element.

#include <memory>
#include <mutex>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/stream.h"

namespace mv::com {

class ByteStore {
public:
    virtual ~ByteStore() = default;
    // Held by a stream for the length of each call.
    std::mutex mutex;
    virtual ULONGLONG Size() const = 0;
    virtual HRESULT Resize(ULONGLONG size) = 0;
    // Valid while the mutex is held and until the next Resize.
    virtual BYTE* Data() = 0;
    // Called after a change of the bytes, with the mutex held.
    virtual void Touched() {}
};

class ByteStream : public ComObject<IStream> {
public:
    ByteStream(std::shared_ptr<ByteStore> store, std::u16string name, DWORD mode)
        : store_(std::move(store)), name_(std::move(name)), mode_(mode) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        return QueryInterfaceTable<IStream, Via<ISequentialStream, IStream>>(this, riid, out);
    }

    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override;
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER newSize) override;
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lockType) override;
    HRESULT Stat(STATSTG* stat, DWORD flags) override;
    HRESULT Clone(IStream** clone) override;

    const std::shared_ptr<ByteStore>& Store() const { return store_; }

private:
    bool CanWrite() const { return (mode_ & 3) != 0; }

    std::shared_ptr<ByteStore> store_;
    std::u16string name_;
    DWORD mode_;
    std::mutex positionMutex_;
    ULONGLONG position_ = 0;
};

// A copy of text in CoTaskMemAlloc memory, for STATSTG names.
LPOLESTR CoTaskStringCopy(const std::u16string& text);

}  // namespace mv::com
