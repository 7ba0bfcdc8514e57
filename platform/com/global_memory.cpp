/*
 * Implements HGLOBAL blocks as heap objects that pair the bytes with a size, a lock count and a
 * mutex. The handle points to this bookkeeping and not to the bytes, so GlobalReAlloc can move the
 * data while the handle stays the same.
 */
#include "platform/com/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

struct GlobalMemoryObject {
    std::mutex mutex;
    unsigned char* data = nullptr;
    SIZE_T size = 0;
    unsigned locks = 0;
};

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto* block = new GlobalMemoryObject;
    // A request for 0 bytes still allocates 1, so a null result means failure; the recorded size
    // stays 0.
    block->data = static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                                                       : std::malloc(bytes ? bytes : 1));
    if (!block->data) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    if (!block) return nullptr;
    std::lock_guard lock(block->mutex);
    if (block->locks > 0) {
        // A locked block must stay where its users see it.
        if (bytes > block->size) return nullptr;
        // Only the recorded size shrinks: a locked block cut from 100 to 60 keeps its address, and
        // asking for 80 is then refused until it is unlocked.
        block->size = bytes;
        return block;
    }
    auto* data = static_cast<unsigned char*>(std::realloc(block->data, bytes ? bytes : 1));
    // A failed realloc leaves the old bytes in place, so the handle keeps its data and size.
    if (!data) return nullptr;
    if ((flags & GMEM_ZEROINIT) && bytes > block->size) std::memset(data + block->size, 0, bytes - block->size);
    block->data = data;
    block->size = bytes;
    return block;
}

LPVOID GlobalLock(HGLOBAL block) {
    if (!block) return nullptr;
    std::lock_guard lock(block->mutex);
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL block) {
    if (!block) return FALSE;
    std::lock_guard lock(block->mutex);
    // The test keeps an extra unlock from wrapping the unsigned count.
    if (block->locks > 0) --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL block) {
    if (!block) return 0;
    std::lock_guard lock(block->mutex);
    return block->size;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block) return nullptr;
    std::free(block->data);
    delete block;
    return nullptr;
}
