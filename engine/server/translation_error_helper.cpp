/*
 * Turns one engine error into a LogError call on the client's object and then into the calling
 * thread's COM error information. ReportError copies the arguments, settles the message and logs
 * it before it touches the thread. RequireCodePage uses it to report a code page that Windows does
 * not know.
 */
#include "engine/server/translation_error_helper.h"

#include "engine/server/engine_exceptions.h"
#include "engine/server/engine_messages.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

// A copy of the argument, or VT_ERROR holding the failure when it cannot be copied.
void CopyArgument(Variant& target, const VARIANT* source) {
    if (!source) return;
    const HRESULT copied = VariantCopy(&target, source);
    if (FAILED(copied)) {
        VariantClear(&target);
        V_VT(&target) = VT_ERROR;
        V_ERROR(&target) = copied;
    }
}

// Gives up silently when a step fails: by this time the client has already been told through
// LogError.
void SetThreadErrorDescription(const std::u16string& description) {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf())) || !create) return;
    // SetDescription takes a pointer to non-const text, hence the local copy.
    std::u16string text = description;
    create->SetDescription(text.data());
    ComPtr<IErrorInfo> info = create.As<IErrorInfo>();
    if (info) SetErrorInfo(0, info.Get());
}

}  // namespace

void ITranslationErrorHelper::ReportError(LONG severity, LONG code, const VARIANT* arg1, const VARIANT* arg2,
                                          const VARIANT* arg3, const VARIANT* arg4,
                                          const std::optional<std::u16string>& summary) {
    if (!Get()) return;
    Variant args[4];
    CopyArgument(args[0], arg1);
    CopyArgument(args[1], arg2);
    CopyArgument(args[2], arg3);
    CopyArgument(args[3], arg4);

    std::optional<std::u16string> text = summary;
    // Only a missing summary is replaced; one that is given but empty stays empty.
    if (!text && FormatsMessage()) {
        text = ToWide(FormatEngineMessage(code, args[0], args[1], args[2], args[3], u""), CP_ACP);
    }
    Bstr message;
    if (text) message = Bstr(std::u16string_view(*text));
    const HRESULT logged = Get()->LogError(severity, code, args[0], args[1], args[2], args[3], message.Get());
    // Thrown before the last step, so a failed log leaves the thread's error information as it
    // was.
    if (FAILED(logged)) throw logged;
    if (SetsComErrorInfo()) SetThreadErrorDescription(text.value_or(u""));
}

bool RequireCodePage(IUnknown* clientErrorObject, UINT codePage) {
    CPINFO info{};
    if (GetCPInfo(codePage, &info)) return true;
    if (clientErrorObject) {
        ITranslationErrorHelper helper(clientErrorObject);
        Variant number(static_cast<LONG>(codePage));
        helper.ReportError(kSeverityMissingCodePage, 33, &number);
    }
    return false;
}

}  // namespace mv
