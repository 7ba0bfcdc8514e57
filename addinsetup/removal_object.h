#pragma once
// The office removal object as the document holds it: the dispatch object
// "OfficeAddinRemover.DelOfficeAddinClass", driven by the application's
// dispatch id with the wait time and the add-in's ProgID, both by reference.

#include <memory>
#include <string>

#include "addinsetup/addin_operations.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv::addinsetup {

inline constexpr char kRemovalObjectProgID[] = "OfficeAddinRemover.DelOfficeAddinClass";

// The dispatch id of the application's method.
DISPID RemovalDispatchId(Application application);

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
