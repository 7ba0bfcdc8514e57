#include "browserbar/host/browser_band.h"

#include "browserbar/host/bar_menus.h"
#include "browserbar/host/display_parts.h"
#include "browserbar/host/frame_selection.h"
#include "browserbar/host/native_host.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::browserbar::host {

namespace {

struct BarConstants {
    const char* name;
    int layout;
    const char16_t* settingsKey;
};

// The two constant sets of the one band design.
constexpr BarConstants kBars[] = {
    {"horizontal", kSideBySide, u"Software\\Merovance\\TenzoIEAddin\\HBar"},
    {"vertical", kInterlinear, u"Software\\Merovance\\TenzoIEAddin\\VBar"},
};

std::u16string Utf16(const std::string& text) { return ToWide(text, CP_UTF8); }

}  // namespace

BrowserBand::BrowserBand(NativeHost& port) : port_(port) {}

BrowserBand::~BrowserBand() { Close(); }

void BrowserBand::Send(const Json::Value& message) { port_.Send(message); }

void BrowserBand::Serve(const Json::Value& message) {
    const std::string kind = message["kind"].asString();
    if (kind == "open") return Open(message);
    // Everything else needs the band.
    if (!bar_) return;
    if (kind == "show") return Show(message);
    if (kind == "drop") return Drop(message);
    if (kind == "stop") {
        bar_->ScriptStopTranslate();
    } else if (kind == "sideBySide" && message["value"].isInt()) {
        bar_->put_SideBySide(message["value"].asInt());
    } else if (kind == "rightClick") {
        RightClick(message);
    } else if (kind == "command" && message["command"].isInt()) {
        Command(message["command"].asInt());
    }
    // Unknown kinds come from a newer page: ignored.
}

void BrowserBand::Open(const Json::Value& message) {
    // One bar page, one band: a second open changes nothing.
    if (bar_) return;
    const BarConstants* bar = nullptr;
    for (const auto& constants : kBars) {
        if (message["bar"] == constants.name) bar = &constants;
    }
    if (!bar) return;
    if (message["window"].isInt()) window_ = message["window"].asInt();
    bar_ = MakeComObject<TranslationBar>(*this, *this, bar->settingsKey);
    bar_->SetLayout(bar->layout);
    LONG sideBySide = 0;
    bar_->get_SideBySide(&sideBySide);
    Json::Value answer(Json::objectValue);
    answer["kind"] = "opened";
    answer["layout"] = bar->layout;
    // The page checks its box when this is not 0.
    answer["sideBySide"] = static_cast<int>(sideBySide);
    Send(answer);
}

void BrowserBand::Show(const Json::Value& message) {
    // A tab that may not be scripted reports no frames: a browser without a
    // document, so the result is cleared and nothing is translated.
    const std::optional<std::string> selection = PickSelection(message["frames"]);
    bar_->SetPendingText(selection ? Utf16(*selection) : std::u16string());
    MSG waiting{};
    if (!PeekMessageW(&waiting, nullptr, kTranslateSelection, kTranslateSelection, PM_NOREMOVE))
        PostBandMessage(kTranslateSelection);
}

void BrowserBand::Drop(const Json::Value& message) {
    // Text only; anything else was refused by the page already.
    if (!message["text"].isString()) return;
    bar_->SetPendingText(Utf16(message["text"].asString()));
    PostBandMessage(kTranslateDrop);
}

void BrowserBand::RightClick(const Json::Value& message) {
    // Nothing before the first run or while one goes on.
    TranslationSession* session = bar_->Session();
    if (!session || session->Running()) return;
    Json::Value menu(Json::objectValue);
    menu["kind"] = "menu";
    menu["x"] = message["x"].isInt() ? message["x"].asInt() : 0;
    menu["y"] = message["y"].isInt() ? message["y"].asInt() : 0;
    menu["items"] = ContextMenu(ViewStateOf(message), bar_->TextSize());
    Send(menu);
}

void BrowserBand::Print(bool preview) {
    bar_->Highlight(false);
    bar_->put_EnabledViewType(0);
    Json::Value print(Json::objectValue);
    print["kind"] = "print";
    // Chromium's print dialog is also its preview.
    print["preview"] = preview;
    Send(print);
    bar_->put_EnabledViewType(1);
}

void BrowserBand::Command(int command) {
    if (const int size = TextSizeOfCommand(command)) return bar_->ApplyTextSize(size);
    switch (command) {
    case kCommandCut:
    case kCommandCopy:
    case kCommandPaste: {
        Json::Value edit(Json::objectValue);
        edit["kind"] = "edit";
        edit["command"] = command == kCommandCut ? "cut" : command == kCommandCopy ? "copy" : "paste";
        Send(edit);
        break;
    }
    case kCommandPrint:
    case kCommandPrintPreview: Print(command == kCommandPrintPreview); break;
    default: break;  // the commands of other bars and of none
    }
}

void BrowserBand::OnBandMessage(UINT message) {
    if (!bar_) return;
    switch (message) {
    case kTranslateSelection:
    case kTranslateDrop: bar_->TranslateWholeText(); break;
    case kRetranslateRow: bar_->RetranslateRow(); break;
    case kRedraw: bar_->Redraw(); break;
    case kFocusSourceCells: bar_->FocusSourceCells(); break;
    default: break;
    }
}

void BrowserBand::Close() {
    if (!bar_) return;
    bar_->Stop();
    bar_.Reset();
}

void BrowserBand::RunFunction(PageFunction function, long argument) {
    if (function == PageFunction::AddTranslatedHTML) {
        // The page's function reads the pending display text: it travels with the call.
        Bstr text;
        bar_->get_DisplayHTML(text.ReleaseAndGetAddressOf());
        for (const Json::Value& part : DisplayParts("add", ToNarrow(text.View(), CP_UTF8))) Send(part);
        return;
    }
    Json::Value call(Json::objectValue);
    call["kind"] = "call";
    call["function"] = ToNarrow(PageFunctionName(function), CP_UTF8);
    if (function == PageFunction::pointSet) call["argument"] = static_cast<Json::Int64>(argument);
    Send(call);
}

ComPtr<IDispatch> BrowserBand::ElementFromPoint(long, long) {
    // The page reports no elements yet.
    return nullptr;
}

void BrowserBand::PostBandMessage(BandMessage message) { PostThreadMessageW(GetCurrentThreadId(), message, 0, 0); }

}  // namespace mv::browserbar::host
