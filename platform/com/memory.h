#pragma once
// The task allocator: memory handed across a COM boundary (strings and arrays
// returned through out-parameters) is allocated here and freed by the receiver.

#include "platform/win32/types.h"

LPVOID CoTaskMemAlloc(SIZE_T bytes);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
void CoTaskMemFree(LPVOID block);
