#pragma once
// The kernel object of a thread, shared between the thread functions and the
// handle table (GetCurrentThread's pseudo-handle).

#include <memory>

#include "platform/win32/kernel_object.h"

namespace mv::win32 {

inline const HANDLE kCurrentThreadPseudoHandle =
    reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
inline const HANDLE kCurrentProcessPseudoHandle =
    reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// The calling thread's object, made on first use for threads that this layer
// did not start (the main thread, std::thread).
std::shared_ptr<WaitableObject> CurrentThreadObject();

}  // namespace mv::win32
