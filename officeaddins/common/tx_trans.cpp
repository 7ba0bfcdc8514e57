/*
 * Drives a translation window component through late-bound calls and turns its failures into
 * result values. CreateTransWindow picks the component by direction and stores it in window_,
 * which the other operations check before they call. A run then shows the window, sends texts one
 * by one and releases it.
 */
#include "officeaddins/common/tx_trans.h"

#include "officeaddins/common/late_binding.h"
#include "platform/com/activation.h"
#include "platform/com/variant.h"

namespace mv::officeaddins {

bool TXTrans::CreateTransWindow(std::int16_t direction) {
    const char16_t* progId = nullptr;
    if (direction == 0) {
        progId = kEnglishToJapaneseWindow;
    } else if (direction == 1) {
        progId = kJapaneseToEnglishWindow;
    } else {
        return false;
    }
    window_ = CreateNamedComponent(progId);
    return HoldsTransWindow();
}

void TXTrans::ReleaseTransWindow() { window_.Reset(); }

bool TXTrans::ShowTransWindow(std::u16string& title, std::int32_t length) {
    if (!window_) return false;
    {
        // The block ends this call before the next is built, so the title is not passed to
        // StartTranslation as well.
        ByRefCall call;
        if (FAILED(call.String(title).Invoke(window_.Get(), u"SetTitle"))) return false;
    }
    ByRefCall call;
    return SUCCEEDED(call.Int32(length).Invoke(window_.Get(), u"StartTranslation"));
}

bool TXTrans::CallSetGenerateMode(std::int32_t mode) {
    if (!window_) return false;
    ByRefCall call;
    return SUCCEEDED(call.Int32(mode).Invoke(window_.Get(), u"SetGenerateMode"));
}

bool TXTrans::CallStopTranslation() {
    if (!window_) return false;
    ByRefCall call;
    return SUCCEEDED(call.Invoke(window_.Get(), u"StopTranslation"));
}

std::int32_t TXTrans::ExecuteTransWindow(std::u16string& text) {
    if (!window_) return kNoTransWindow;
    ByRefCall call;
    Variant result;
    // A failed call and a result that is no number both come back as 0, which callers treat as a
    // failure.
    if (FAILED(call.String(text).Invoke(window_.Get(), u"ExecuteTranslation", &result))) return 0;
    std::int32_t code = 0;
    return ResultToInt32(result, code) ? code : 0;
}

std::int32_t TXTrans::GetTransWindowText(std::u16string& translated) {
    if (!window_) return kNoTransWindow;
    ByRefCall call;
    Variant result;
    // Received in a local, so a failed call cannot disturb the caller's text.
    std::u16string text;
    if (SUCCEEDED(call.Invoke(window_.Get(), u"GetTranslatedText", &result)) && ResultToString(result, text))
        translated = std::move(text);
    return 1;
}

std::int32_t TXTrans::TranslateByTransWindow(std::u16string& text, std::u16string& translated) {
    const std::int32_t code = ExecuteTransWindow(text);
    // The window's own positive code is not passed on: a 5 from the window reaches the caller as
    // 1.
    if (code > 0) return GetTransWindowText(translated);
    return code;
}

// Null pointers shorten the argument list: SetRange sends two values, SetPos one and StepIt none.
std::int32_t TXTrans::CallProgress(const char16_t* member, std::int32_t* first, std::int32_t* second) {
    if (!window_) return kNoTransWindow;
    ByRefCall call;
    if (first) call.Int32(*first);
    if (second) call.Int32(*second);
    call.Invoke(window_.Get(), member);
    return 1;
}

}  // namespace mv::officeaddins
