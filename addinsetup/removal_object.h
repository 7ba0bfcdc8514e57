#pragma once
// The office removal object as the document holds it: the dispatch object
// "OfficeAddinRemover.DelOfficeAddinClass", driven by the application's
// dispatch id with the wait time and the add-in's ProgID, both by reference.

#include <memory>
#include <string>
#include <string_view>

#include "addinsetup/addin_operations.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv::addinsetup {

inline constexpr char kRemovalObjectProgID[] = "OfficeAddinRemover.DelOfficeAddinClass";

// The dispatch id of the application's method.
DISPID RemovalDispatchId(Application application);

// Calls a removal component's method `method` with the wait time and the
// add-in's ProgID, both by reference as those components read them. On
// DISP_E_EXCEPTION `exception` holds what the component said; the caller frees it.
HRESULT InvokeRemoval(IDispatch& object, DISPID method, LONG waitTime, std::u16string_view addinProgID,
                      EXCEPINFO& exception);

class DispatchOfficeAddinRemover final : public OfficeAddinRemover {
public:
    explicit DispatchOfficeAddinRemover(ComPtr<IDispatch> object) : object_(std::move(object)) {}
    HRESULT Remove(Application application, DWORD waitTime, const std::string& addinProgID,
                   std::string& failure) override;

private:
    ComPtr<IDispatch> object_;
};

// The object created by its ProgID (COM initialised by the caller); null when it cannot be had.
std::unique_ptr<OfficeAddinRemover> CreateOfficeAddinRemover();

}  // namespace mv::addinsetup
