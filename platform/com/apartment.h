#pragma once
// Apartments: a thread joins COM before it creates or serves objects and
// leaves it as often as it joined. Every thread keeps its own count; a
// thread's first join fixes its model until its last leave.
//
// All apartments of this layer live in one process and calls are direct, so
// the model only decides what the calls below answer: a thread that has not
// joined COM still works as a member of the multithreaded apartment while any
// other thread of the process holds it (as the platform's implicit
// multithreaded apartment does), and gets CO_E_NOTINITIALIZED otherwise.

#include "platform/win32/errors.h"
#include "platform/win32/types.h"

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
};

// S_OK on the thread's first join, S_FALSE on a further join of the same
// model, RPC_E_CHANGED_MODE (count unchanged) for the other model.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Joins a single-threaded apartment.
HRESULT CoInitialize(LPVOID reserved);
// Leaves once; the last leave releases the thread's error object.
void CoUninitialize();
// The single-threaded join of windowed programs.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

namespace mv {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded, ImplicitMultiThreaded };

// What the calling thread is a member of.
ApartmentKind CurrentApartment();
// S_OK when the calling thread may use COM, CO_E_NOTINITIALIZED otherwise.
HRESULT CheckApartment();

}  // namespace mv
