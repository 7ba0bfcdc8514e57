#pragma once
// The one way the engine reports to a client's ITranslationError: the message
// comes from the engine's table when no summary is given, and every report
// also becomes the thread's COM error information.

#include <optional>
#include <string>

#include "engine/server/simple_com_helper.h"
#include "interfaces/engine.h"
#include "platform/com/variant.h"

namespace mv {

class ITranslationErrorHelper : public SimpleComHelper<ITranslationError> {
public:
    // The client object may be null or answer no ITranslationError: reports
    // are then dropped without trace.
    explicit ITranslationErrorHelper(IUnknown* clientErrorObject) : SimpleComHelper(clientErrorObject) {}

    // One report. Missing arguments stay VT_EMPTY. Throws the HRESULT of a
    // failing LogError or of a failing read of a details argument.
    void ReportError(LONG severity, LONG code, const VARIANT* arg1 = nullptr, const VARIANT* arg2 = nullptr,
                     const VARIANT* arg3 = nullptr, const VARIANT* arg4 = nullptr,
                     const std::optional<std::u16string>& summary = std::nullopt);

protected:
    // Whether a report without a summary gets the table's message.
    virtual bool FormatsMessage() const { return true; }
    // Whether a report also becomes the thread's COM error information.
    virtual bool SetsComErrorInfo() const { return true; }
};

// True when the code page is installed. Otherwise reports severity 4, code 33
// with the code page number to the error object (when one is given) and
// returns false.
bool RequireCodePage(IUnknown* clientErrorObject, UINT codePage);

}  // namespace mv
