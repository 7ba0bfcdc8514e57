#include "platform/com/apartment.h"

#include <atomic>

#include "platform/com/error_info.h"
#include "platform/win32/messages.h"

namespace {

// Threads currently joined to the multithreaded apartment.
std::atomic<long> multiThreadedMembers{0};

struct ThreadApartment {
    unsigned long joins = 0;
    mv::ApartmentKind kind = mv::ApartmentKind::None;

    // A thread that ends without leaving no longer keeps the apartment up.
    ~ThreadApartment() {
        if (joins > 0 && kind == mv::ApartmentKind::MultiThreaded) multiThreadedMembers.fetch_sub(1);
    }
};

thread_local ThreadApartment apartment;

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
    if (reserved) return E_INVALIDARG;
    const auto wanted = (coInit & COINIT_APARTMENTTHREADED) ? mv::ApartmentKind::SingleThreaded
                                                             : mv::ApartmentKind::MultiThreaded;
    if (apartment.joins > 0) {
        if (apartment.kind != wanted) return RPC_E_CHANGED_MODE;
        ++apartment.joins;
        return S_FALSE;
    }
    apartment.kind = wanted;
    apartment.joins = 1;
    if (wanted == mv::ApartmentKind::MultiThreaded) multiThreadedMembers.fetch_add(1);
    return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    if (apartment.joins == 0) return;
    if (--apartment.joins > 0) return;
    if (apartment.kind == mv::ApartmentKind::MultiThreaded) multiThreadedMembers.fetch_sub(1);
    if (apartment.kind == mv::ApartmentKind::SingleThreaded) {
        // Work posted to the apartment and not yet run (calls of other
        // processes, releases of its objects) runs now, on its own thread,
        // rather than being lost with the thread's queue.
        MSG message;
        while (PeekMessageW(&message, mv::win32::kThreadMessagesOnly, WM_MV_THREAD_CALL, WM_MV_THREAD_CALL,
                            PM_REMOVE))
            DispatchMessageW(&message);
    }
    apartment.kind = mv::ApartmentKind::None;
    SetErrorInfo(0, nullptr);
}

HRESULT OleInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void OleUninitialize() { CoUninitialize(); }

namespace mv {

ApartmentKind CurrentApartment() {
    if (apartment.joins > 0) return apartment.kind;
    return multiThreadedMembers.load() > 0 ? ApartmentKind::ImplicitMultiThreaded : ApartmentKind::None;
}

HRESULT CheckApartment() { return CurrentApartment() == ApartmentKind::None ? CO_E_NOTINITIALIZED : S_OK; }

}  // namespace mv
