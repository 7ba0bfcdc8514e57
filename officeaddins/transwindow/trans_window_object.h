#pragma once
// A translation window's face to the add-ins: the members they call by name
// (SetTitle, StartTranslation, SetGenerateMode, ExecuteTranslation,
// GetTranslatedText, StopTranslation, SetRange, SetStep, StepIt, SetPos),
// arguments by value or by reference, over one TransWindowRun.

#include <memory>
#include <string>

#include "officeaddins/transwindow/trans_window_run.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

namespace mv::officeaddins {

class TransWindowObject final : public ComObject<IDispatch> {
public:
    explicit TransWindowObject(std::shared_ptr<TransWindowRun> run) : run_(std::move(run)) {}

    TransWindowRun& run() { return *run_; }

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argumentError) override;

private:
    std::shared_ptr<TransWindowRun> run_;
};

}  // namespace mv::officeaddins
