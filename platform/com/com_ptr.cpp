/*
 * Decides object identity by querying both pointers for IID_IUnknown, because one object's
 * interfaces can have different addresses; a failed query counts as different.
 */
#include "platform/com/com_ptr.h"

namespace mv {

bool IsSameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return a == b;
    ComPtr<IUnknown> identityA;
    ComPtr<IUnknown> identityB;
    if (FAILED(a->QueryInterface(IID_IUnknown, identityA.ReleaseAndGetVoidAddressOf()))) return false;
    if (FAILED(b->QueryInterface(IID_IUnknown, identityB.ReleaseAndGetVoidAddressOf()))) return false;
    return identityA == identityB;
}

}  // namespace mv
