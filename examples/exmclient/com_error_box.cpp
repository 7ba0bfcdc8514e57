/*
 * Formats the details of a failed COM call into one text and shows it as a system-modal error box
 * under the client's error caption.
 */
#include "examples/exmclient/com_error_box.h"

#include "examples/applet/applet_reporter.h"
#include "examples/applet/com_error_message.h"

namespace mv::examples {

void ComErrorBox(IUnknown* object, const IID* iid, HRESULT result, const std::string& operation) {
    std::string text;
    applet::FormatComErrorMessage(object, iid, result, operation, text);
    applet::ShowAppletMessage(text, applet::kClientErrorCaption, applet::MB_SYSTEMMODAL | applet::MB_ICONERROR);
}

}  // namespace mv::examples
