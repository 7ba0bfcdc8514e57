#pragma once
// The application object of TenzoQuick: the one the start-up makes together
// with the main window, and those automation clients get from the class
// object. Each keeps the server up while it lives; the start-up object's
// references come from the window's visibility and from resident mode, so
// the process ends when a window that is not resident is closed.

#include "platform/atl/server/server_module.h"
#include "platform/com/com_object.h"
#include "platform/com/unknown.h"
#include "quick/app/resident_mode.h"

namespace mv::quick {

// {10010D1D-99D3-4369-A439-6E5730A36AB3}
inline constexpr CLSID CLSID_ViderAvovoApplication = {
    0x10010D1D, 0x99D3, 0x4369, {0xA4, 0x39, 0x6E, 0x57, 0x30, 0xA3, 0x6A, 0xB3}};

class ViderAvovoApplication final : public ComObject<IUnknown>, public AppReferences {
public:
    ViderAvovoApplication() = default;

    void TakeReference() override { AddRef(); }
    void DropReference() override { Release(); }

    // The resident switch on this object.
    void SetResident(bool resident, bool checkFirst, bool updateRunEntry) {
        quick::SetResident(*this, resident, checkFirst, updateRunEntry);
    }

private:
    ~ViderAvovoApplication() override = default;
    atl::ServerLock lock_;
};

}  // namespace mv::quick
