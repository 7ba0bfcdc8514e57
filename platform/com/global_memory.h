#pragma once
// Movable global memory blocks (HGLOBAL), the storage under memory streams.
// A block is reached through its handle; GlobalLock gives its address,
// which stays valid until the matching GlobalUnlock.

#include "platform/win32/types.h"

struct GlobalMemoryObject;
using HGLOBAL = GlobalMemoryObject*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null when the block is locked and would have to move.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block is still locked.
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the handle back on failure.
HGLOBAL GlobalFree(HGLOBAL block);
