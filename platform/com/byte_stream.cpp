/*
 * Implements a stream over a block of bytes that clones share, while each stream keeps its own
 * position. Two mutexes guard this: code that needs both takes the position's first and the
 * store's second, and that order must be kept to avoid deadlock. CopyTo takes neither itself and
 * works through Read and the target's Write.
 */
#include "platform/com/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/com/memory.h"

namespace mv::com {

namespace {
// Streams are addressed with 64-bit positions, but one Write grows the store
// in memory; keep positions where size_t arithmetic stays exact.
constexpr ULONGLONG kMaxSize = std::numeric_limits<LONGLONG>::max() / 2;
}  // namespace

HRESULT ByteStream::Read(void* buffer, ULONG bytes, ULONG* read) {
    if (read) *read = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    std::lock_guard position(positionMutex_);
    std::lock_guard lock(store_->mutex);
    const ULONGLONG size = store_->Size();
    ULONG count = 0;
    // The test keeps the subtraction from wrapping when the position lies past the end; such a
    // read succeeds with 0 bytes. With size 10 and position 8, a request for 5 gives min(5, 2) =
    // 2.
    if (position_ < size) count = static_cast<ULONG>(std::min<ULONGLONG>(bytes, size - position_));
    if (count) std::memcpy(buffer, store_->Data() + position_, count);
    position_ += count;
    if (read) *read = count;
    return S_OK;
}

HRESULT ByteStream::Write(const void* buffer, ULONG bytes, ULONG* written) {
    if (written) *written = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    // Returns before the store is resized, so an empty write past the end does not grow it.
    if (bytes == 0) return S_OK;
    std::lock_guard position(positionMutex_);
    std::lock_guard lock(store_->mutex);
    // Cannot wrap: a position fits in a signed 64-bit value and bytes in 32 bits. Seek may have
    // gone beyond kMaxSize, and that is refused here.
    const ULONGLONG end = position_ + bytes;
    if (end > kMaxSize) return STG_E_MEDIUMFULL;
    if (end > store_->Size()) {
        const HRESULT hr = store_->Resize(end);
        if (FAILED(hr)) return hr;
    }
    std::memcpy(store_->Data() + position_, buffer, bytes);
    position_ = end;
    store_->Touched();
    if (written) *written = bytes;
    return S_OK;
}

HRESULT ByteStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    std::lock_guard position(positionMutex_);
    LONGLONG base = 0;
    switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
        case STREAM_SEEK_END: {
            std::lock_guard lock(store_->mutex);
            base = static_cast<LONGLONG>(store_->Size());
            break;
        }
        default: return STG_E_INVALIDFUNCTION;
    }
    // base is never negative, so only a move past the largest position can overflow.
    LONGLONG target = 0;
    // From the end of 10 bytes a move of -3 gives 7. A refused move leaves the position as it was,
    // and a target past the end is accepted without growing the store.
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
}

// The position is left alone, even when the store shrinks below it; Read then returns 0 bytes.
HRESULT ByteStream::SetSize(ULARGE_INTEGER newSize) {
    if (!CanWrite()) return STG_E_ACCESSDENIED;
    if (newSize.QuadPart > kMaxSize) return STG_E_MEDIUMFULL;
    std::lock_guard lock(store_->mutex);
    const HRESULT hr = store_->Resize(newSize.QuadPart);
    if (SUCCEEDED(hr)) store_->Touched();
    return hr;
}

HRESULT ByteStream::CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    ULONGLONG left = bytes.QuadPart;
    ULONGLONG totalRead = 0;
    ULONGLONG totalWritten = 0;
    std::vector<BYTE> chunk(64 * 1024);
    HRESULT hr = S_OK;
    // 150000 bytes go as 65536, 65536 and 18928. No lock is held between Read and Write, so the
    // target may share this store. Reaching the end of the source early is a success, and the
    // totals tell how much was copied.
    while (left > 0) {
        ULONG got = 0;
        hr = Read(chunk.data(), static_cast<ULONG>(std::min<ULONGLONG>(left, chunk.size())), &got);
        if (FAILED(hr) || got == 0) break;
        totalRead += got;
        left -= got;
        ULONG put = 0;
        hr = target->Write(chunk.data(), got, &put);
        totalWritten += put;
        if (FAILED(hr)) break;
        if (put < got) {
            hr = STG_E_MEDIUMFULL;
            break;
        }
    }
    if (read) read->QuadPart = totalRead;
    if (written) written->QuadPart = totalWritten;
    return hr;
}

// Writes go straight to the shared store, so there is nothing left to commit and Revert undoes
// nothing.
HRESULT ByteStream::Commit(DWORD) { return S_OK; }

HRESULT ByteStream::Revert() { return S_OK; }

HRESULT ByteStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT ByteStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT ByteStream::Stat(STATSTG* stat, DWORD flags) {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);
    if (!(flags & STATFLAG_NONAME)) {
        // The name is a separate allocation that passes to the caller, who frees it with
        // CoTaskMemFree.
        stat->pwcsName = name_.empty() ? nullptr : CoTaskStringCopy(name_);
        if (!name_.empty() && !stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
    }
    stat->type = STGTY_STREAM;
    {
        std::lock_guard lock(store_->mutex);
        stat->cbSize.QuadPart = store_->Size();
    }
    stat->grfMode = mode_;
    return S_OK;
}

HRESULT ByteStream::Clone(IStream** clone) {
    if (!clone) return STG_E_INVALIDPOINTER;
    // Writes through either stream show in the other. The copy's position is set without its own
    // mutex because no other thread can reach it yet.
    auto copy = MakeComObject<ByteStream>(store_, name_, mode_);
    {
        std::lock_guard position(positionMutex_);
        copy->position_ = position_;
    }
    *clone = copy.Detach();
    return S_OK;
}

LPOLESTR CoTaskStringCopy(const std::u16string& text) {
    auto* buffer = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (buffer) std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    return buffer;
}

}  // namespace mv::com
