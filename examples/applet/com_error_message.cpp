/*
 * Builds the failure text by taking the thread's error object first, then looking up the result
 * code, then adding the operation name. When the error object cannot be had, its piece is empty
 * and the rest of the message still appears.
 */
#include "examples/applet/com_error_message.h"

#include <cstdio>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/win32/codepage.h"
#include "platform/win32/system_messages.h"

namespace mv::applet {

namespace {

std::string Narrow(const Bstr& text) { return ToNarrow(text.View(), CP_ACP); }

std::string ErrorInfoPiece(IUnknown* object, const IID* iid) {
    if (!object || !iid) return {};
    ComPtr<ISupportErrorInfo> support;
    if (FAILED(object->QueryInterface(IID_ISupportErrorInfo, support.ReleaseAndGetVoidAddressOf()))) return {};
    // S_FALSE counts too: the thread's error object is taken either way.
    if (FAILED(support->InterfaceSupportsErrorInfo(*iid))) return {};
    ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the thread's error object and clears it, so a second call for the
    // same failure finds none. It answers S_FALSE, a success code, when there is none, hence the
    // test against S_OK.
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return {};
    Bstr source;
    Bstr description;
    info->GetSource(source.ReleaseAndGetAddressOf());
    info->GetDescription(description.ReleaseAndGetAddressOf());
    return "[" + Narrow(source) + "] " + Narrow(description) + "\n";
}

}  // namespace

std::string ComErrorText(HRESULT result) {
    char text[1024];
    // With no arguments passed, inserts such as %1 must stay as they are in the text.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(result), 0, text, sizeof text, nullptr);
    if (length > 0) {
        std::string message(text, length);
        if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0) message.resize(message.size() - 2);
        return message;
    }
    char generic[64];
    const auto code = static_cast<unsigned long>(static_cast<DWORD>(result));
    // Dispatch error codes 0x80040200 to 0x8004FFFF are numbered from there.
    if (code >= 0x80040200ul && code <= 0x8004FFFFul) {
        // 0x80040205, for example, gives "IDispatch error #5".
        std::snprintf(generic, sizeof generic, "IDispatch error #%d", static_cast<int>(code - 0x80040200ul));
    } else {
        std::snprintf(generic, sizeof generic, "Unknown error 0x%0lX", code);
    }
    return generic;
}

void FormatComErrorMessage(IUnknown* object, const IID* iid, HRESULT result, const std::string& operation,
                           std::string& message) {
    message = ErrorInfoPiece(object, iid);
    // Success codes other than 0 get a text too; S_FALSE is 1.
    if (result != 0) message += ComErrorText(result) + "\n";
    message += operation + "\n";
}

}  // namespace mv::applet
