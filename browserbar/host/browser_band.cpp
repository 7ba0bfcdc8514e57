/*
 * Runs one translation bar on behalf of one bar page. Serve sorts the page's messages by kind;
 * Open builds the bar core, the browser adapter, the site and the registered band, and Close takes
 * them down again. Show and Drop do not translate themselves: they store the pending text and post
 * a thread message, which comes back through OnBandMessage and starts the work there. A right
 * click leaves the selection or the clicked word with its alternatives in members, since the
 * command that follows carries just a number. Answers leave through Send.
 */
#include "browserbar/host/browser_band.h"

#include <cstdio>

#include "browserbar/host/bar_menus.h"
#include "browserbar/host/display_parts.h"
#include "browserbar/host/frame_selection.h"
#include "addinsetup/client/addin_manager_client.h"
#include "browserbar/host/suite_entries.h"
#include "browserbar/host/native_host.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::browserbar::host {

namespace {

// The entries of kBars live as long as the program, so Open can keep the CLSID and button pointers
// without copying what they point at.
struct BarConstants {
    const char* name;
    int layout;
    const char16_t* settingsKey;
    const CLSID* band;
    const char16_t* button;  // the command object that opens the bar
};

// The two constant sets of the one band design.
constexpr BarConstants kBars[] = {
    {"horizontal", kSideBySide, u"Software\\Merovance\\TenzoIEAddin\\HBar", &CLSID_TranslationHBand,
     u"TenzoIEBar.TranslationHToolButton"},
    {"vertical", kInterlinear, u"Software\\Merovance\\TenzoIEAddin\\VBar", &CLSID_TranslationVBand,
     u"TenzoIEBar.TranslationVToolButton"},
};

std::u16string Utf16(const std::string& text) { return ToWide(text, CP_UTF8); }
std::string Utf8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

// "S12" → 12, "3" → 3 (a number of at most nine digits); -1 for anything else.
long NumberOf(const Json::Value& value, std::size_t skip) {
    if (!value.isString()) return -1;
    const std::string text = value.asString();
    // The first skip characters are passed over without being looked at. "S12" with skip 1 reads
    // 1, then 1 * 10 + 2 = 12. At most nine digits keep the number below a thousand million, so it
    // cannot overflow a 32-bit long.
    if (text.size() <= skip || text.size() > skip + 9) return -1;
    long number = 0;
    for (std::size_t i = skip; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

// The counterpart of NumberOf with a skip of 1: row 3 becomes "S3" and is read back as 3.
std::string RowId(long row) { return "S" + std::to_string(row); }

}  // namespace

// The port is held by reference and has to outlive the band.
BrowserBand::BrowserBand(NativeHost& port) : port_(port) {}

BrowserBand::~BrowserBand() { Close(); }

void BrowserBand::Send(const Json::Value& message) { port_.Send(message); }

// The kinds tested before the bar_ check work without an open bar; the later ones are dropped
// until Open has succeeded. A message without a kind gives an empty string and matches nothing.
void BrowserBand::Serve(const Json::Value& message) {
    const std::string kind = message["kind"].asString();
    if (kind == "open") return Open(message);
    // The extension's one-shot question.
    if (kind == "entries") return Send(SuiteEntries());
    if (kind == "bandInfo") return BandInfo(message);
    // The add-in manager's context-menu entry (page 166): its settings window.
    if (kind == "settings") {
        // The answer is sent once this call has returned.
        addinsetup::ShowAddinManagerSettings();
        Json::Value done(Json::objectValue);
        done["kind"] = "settings";
        return Send(done);
    }
    // Everything else needs the band.
    if (!bar_) return;
    if (kind == "show") return Show(message);
    if (kind == "drop") return Drop(message);
    // The type of each member is part of the condition, so a message with a wrong type is ignored
    // like an unknown kind and no conversion is tried on it.
    if (kind == "stop") {
        bar_->ScriptStopTranslate();
    } else if (kind == "sideBySide" && message["value"].isInt()) {
        bar_->put_SideBySide(message["value"].asInt());
    } else if (kind == "rightClick") {
        RightClick(message);
    } else if (kind == "retranslate" && message["row"].isString() && message["text"].isString()) {
        bar_->ReTranslateReported(Utf16(message["row"].asString()), Utf16(message["text"].asString()));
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
    // Has to be set before the adapter is made, because the adapter copies the number.
    if (message["window"].isInt()) window_ = message["window"].asInt();
    bar_ = MakeComObject<TranslationBar>(*this, *this, bar->settingsKey);
    // The band comes from its registered library: an unregistered bar does not start.
    bandId_ = bar->band;
    buttonProgId_ = bar->button;
    // The callback holds a bare this pointer, so the adapter must not be called once this object
    // is gone. Close gives up the reference held here.
    browser_ = MakeComObject<BrowserAdapter>(window_, [this](const CLSID& shown, bool show) { ShowBar(shown, show); });
    site_ = MakeComObject<BandSite>(browser_, *bandId_, ComPtr<IPiloTranslationBar>(bar_.Get()));
    ComPtr<IObjectWithSite> withSite;
    // The three steps count as one: creating the band, finding its IObjectWithSite and giving it
    // the site. If one fails, Close undoes what was built so far, the host is told to quit, and
    // the page gets no "opened" answer.
    if (FAILED(CoCreateInstance(*bandId_, nullptr, CLSCTX_INPROC_SERVER, IidOf<IDeskBand>(),
                                band_.ReleaseAndGetVoidAddressOf())) ||
        !band_ || FAILED(band_.As(&withSite)) || FAILED(withSite->SetSite(static_cast<IOleWindow*>(site_.Get())))) {
        std::fprintf(stderr, "PiloBrowserBarHost: the %s bar is not registered\n", bar->name);
        Close();
        port_.Quit();
        return;
    }
    bar_->SetLayout(bar->layout);
    // Stays 0 if the bar core does not fill it in, so the answer always has a value.
    LONG sideBySide = 0;
    bar_->get_SideBySide(&sideBySide);
    Json::Value answer(Json::objectValue);
    answer["kind"] = "opened";
    answer["layout"] = bar->layout;
    // The page checks its box when this is not 0.
    answer["sideBySide"] = static_cast<int>(sideBySide);
    Send(answer);
}

// Creates a band of its own just to ask for its sizes and title, and releases it on return. band_
// is not touched, so the question can come before, during or after an open bar.
void BrowserBand::BandInfo(const Json::Value& message) {
    for (const auto& constants : kBars) {
        if (message["bar"] != constants.name) continue;
        ComPtr<IDeskBand> band;
        DESKBANDINFO info{};
        info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_TITLE;
        // An unregistered bar answers nothing.
        if (FAILED(CoCreateInstance(*constants.band, nullptr, CLSCTX_INPROC_SERVER, IidOf<IDeskBand>(),
                                    band.ReleaseAndGetVoidAddressOf())) ||
            !band || FAILED(band->GetBandInfo(0, 0, &info))) {
            return;
        }
        Json::Value answer(Json::objectValue);
        answer["kind"] = "bandInfo";
        answer["minWidth"] = static_cast<int>(info.ptMinSize.x);
        answer["minHeight"] = static_cast<int>(info.ptMinSize.y);
        answer["title"] = Utf8(info.wszTitle);
        return Send(answer);
    }
}

void BrowserBand::Show(const Json::Value& message) {
    // As the browser ran them: a button gets the site and Exec, a context-menu
    // entry the window of the clicked page. Either shows the band through the browser.
    ComPtr<IUnknown> command;
    if (FAILED(CreateInstance(std::u16string(buttonProgId_), CLSCTX_INPROC_SERVER, &command)) || !command) return;
    // Lends the message to ShowBar, which is reached when the command calls ShowBrowserBar on the
    // adapter during the calls below. The pointer leads to the caller's object and must not
    // outlast this method.
    showing_ = &message;
    if (message["road"] == "menu") {
        ComPtr<ITenzoIEContextMenuCommand> entry;
        if (SUCCEEDED(command.As(&entry))) entry->DoContextMenuCommand(PageWindowOf(browser_).Get());
    } else {
        ComPtr<IObjectWithSite> withSite;
        ComPtr<IOleCommandTarget> button;
        if (SUCCEEDED(command.As(&withSite)) && SUCCEEDED(command.As(&button))) {
            // The site has two interface bases, each with its own IUnknown, so the cast has to
            // name one of them.
            withSite->SetSite(static_cast<IOleWindow*>(site_.Get()));
            button->Exec(nullptr, 0, 0, nullptr, nullptr);
            // Takes the site back, so that the button keeps no reference to it or, through it, to
            // the adapter and the bar core.
            withSite->SetSite(nullptr);
        }
    }
    // Needed for a command that never asked for the bar: the pointer would otherwise still be set
    // after the message is gone, and a later ShowBrowserBar would read it.
    showing_ = nullptr;
}

void BrowserBand::ShowBar(const CLSID& shown, bool show) {
    // Another product's bar is not ours to open.
    if (!showing_ || !show || !bandId_ || shown != *bandId_ || !band_) return;
    const Json::Value& message = *showing_;
    // Cleared before anything else happens, so a second ShowBrowserBar from the same command finds
    // nothing to show and does not start again. The reference taken above stays good, since Show
    // is still running.
    showing_ = nullptr;
    band_->ShowDW(TRUE);
    ShowSelection(message);
}

void BrowserBand::ShowSelection(const Json::Value& message) {
    // A tab that may not be scripted reports no frames: a browser without a
    // document, so the result is cleared and nothing is translated.
    const std::optional<std::string> selection = PickSelection(message["frames"]);
    // Without a selection an empty text is set and the message is posted all the same, which is
    // how an old result gets cleared.
    bar_->SetPendingText(selection ? Utf16(*selection) : std::u16string());
    MSG waiting{};
    // Only looks, since PM_NOREMOVE leaves the queue as it is. If a request is already waiting, a
    // second is not posted: the pending text has been replaced by now, and the waiting one will
    // run after that.
    if (!PeekMessageW(&waiting, nullptr, kTranslateSelection, kTranslateSelection, PM_NOREMOVE))
        PostBandMessage(kTranslateSelection);
}

void BrowserBand::Drop(const Json::Value& message) {
    // Text only; anything else was refused by the page already.
    if (!message["text"].isString()) return;
    bar_->SetPendingText(Utf16(message["text"].asString()));
    // Posted without the check that ShowSelection makes, so each drop queues a message of its own.
    PostBandMessage(kTranslateDrop);
}

void BrowserBand::RightClick(const Json::Value& message) {
    // Nothing before the first run or while one goes on.
    TranslationSession* session = bar_->Session();
    if (!session || session->Running()) return;
    const ViewState view = ViewStateOf(message);
    // Kept for the look-up command, which arrives later without any text. It is replaced on every
    // accepted right click, and emptied when there is no selection.
    selection_ = message["selection"].isString() ? Utf16(message["selection"].asString()) : std::u16string();
    // A selection in the view wins, even over a word.
    if (!view.hasSelection && !message["label"].isNull()) {
        // The row comes with its letter and the label without one: "S3" and "2" mean row 3, link
        // 2.
        const long row = NumberOf(message["row"], 1);
        const long link = NumberOf(message["label"], 0);
        // A row or label that names nothing does nothing.
        if (row < 0 || link < 0) return;
        return WordClick(row, link, message);
    }
    Json::Value menu(Json::objectValue);
    menu["kind"] = "menu";
    // A missing coordinate, or one that is not an integer, counts as 0.
    menu["x"] = message["x"].isInt() ? message["x"].asInt() : 0;
    menu["y"] = message["y"].isInt() ? message["y"].asInt() : 0;
    menu["items"] = ContextMenu(view, bar_->TextSize());
    Send(menu);
}

// Works from wordRow_ and wordLink_, so they have to be set before the call.
void BrowserBand::Highlight() {
    Json::Value highlight(Json::objectValue);
    highlight["kind"] = "highlight";
    highlight["row"] = RowId(wordRow_);
    highlight["label"] = std::to_string(wordLink_);
    Send(highlight);
}

// Expects a row and a link that are not negative, which RightClick has checked; the casts below
// would turn a negative one into a huge index. Both are then tested against the current records.
void BrowserBand::WordClick(long row, long link, const Json::Value& point) {
    TranslationSession* session = bar_->Session();
    auto& records = session->Records();
    if (static_cast<std::size_t>(row) >= records.size() ||
        static_cast<std::size_t>(link) >= records[static_cast<std::size_t>(row)].links.size())
        return;
    wordRow_ = row;
    wordLink_ = link;
    // Sent before the alternatives are fetched, so the word is marked ahead of its menu.
    Highlight();
    alternatives_ = FetchAlternatives(bar_->CurrentEngine(), records[static_cast<std::size_t>(row)],
                                      static_cast<std::size_t>(link));
    // The menu shows texts only. The matching indexes are stored in the session in the same order,
    // so that ApplyAlternative can get from a menu position to the engine's index.
    session->AlternativeIndexes() = alternatives_.indexes;
    std::vector<std::string> texts;
    for (const auto& text : alternatives_.texts) texts.push_back(Utf8(text));
    Json::Value menu(Json::objectValue);
    menu["kind"] = "menu";
    menu["x"] = point["x"].isInt() ? point["x"].asInt() : 0;
    menu["y"] = point["y"].isInt() ? point["y"].asInt() : 0;
    menu["items"] = WordMenu(Utf8(alternatives_.word), texts);
    Send(menu);
}

void BrowserBand::ApplyAlternative(std::size_t alternative) {
    TranslationSession* session = bar_->Session();
    if (!session || session->Running()) return;
    const std::vector<long>& indexes = session->AlternativeIndexes();
    auto& records = session->Records();
    // Checked afresh, because the records may have changed between the click and the choice.
    // Command 32776, for instance, arrives here as alternative 2 and needs at least three indexes.
    if (alternative >= indexes.size() || wordRow_ < 0 || static_cast<std::size_t>(wordRow_) >= records.size()) return;
    SentenceRecord& record = records[static_cast<std::size_t>(wordRow_)];
    // The namespace is spelled out because the member function of the same name would hide the
    // free one.
    if (!browserbar::ApplyAlternative(bar_->CurrentEngine(), record, static_cast<std::size_t>(wordLink_),
                                      indexes[alternative]))
        return;
    Json::Value replace(Json::objectValue);
    replace["kind"] = "replaceTarget";
    replace["row"] = RowId(wordRow_);
    replace["html"] = "<div>" + Utf8(MarkedText(record, false)) + "</div>";
    Send(replace);
    // The replacement rewrites the content of the target cell, so the mark is sent again, and
    // after it.
    Highlight();
}

void BrowserBand::Print(bool preview) {
    // The highlight is switched off and the view type set to 0 before the print message goes out;
    // the view type returns to 1 after it, while the highlight is not switched on again here.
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
    // Text sizes are tried first, and 0 means the number is no size: 111 applies 12 points and
    // ends here, while 32768 goes on.
    if (const int size = TextSizeOfCommand(command)) return bar_->ApplyTextSize(size);
    // The alternatives take a whole range of numbers, so they are decoded by subtraction before
    // the switch handles the single commands.
    if (command >= kCommandFirstAlternative && command <= kCommandLastAlternative)
        return ApplyAlternative(static_cast<std::size_t>(command - kCommandFirstAlternative));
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
    case kCommandRegisterWord:
        // Uses the word of the last word click; before the first one it is empty and nothing
        // happens.
        if (!alternatives_.word.empty()) bar_->RegisterInUserDictionary(alternatives_.word);
        break;
    // The dictionary bar is another product's: the text is stored for it,
    // and the extension opens no bar but its own.
    case kCommandLookUpWord:
        if (!alternatives_.word.empty()) bar_->StoreQueryText(alternatives_.word);
        break;
    case kCommandLookUpSelection:
        if (!selection_.empty()) bar_->StoreQueryText(selection_);
        break;
    case kCommandAllAlternatives: {
        std::vector<std::string> texts;
        // Taken from the same list as the word menu, so the entry chosen in the dialog leads to
        // the same index in the session.
        for (const auto& text : alternatives_.texts) texts.push_back(Utf8(text));
        Json::Value dialog = AlternativesDialog(texts);
        dialog["kind"] = "dialog";
        Send(dialog);
        break;
    }
    default: break;  // the commands of other bars and of none
    }
}

void BrowserBand::OnBandMessage(UINT message) {
    // A posted message can still be in the queue when Close has released the bar core.
    if (!bar_) return;
    switch (message) {
    // Both translate the whole text; the text itself was set before the message was posted.
    case kTranslateSelection:
    case kTranslateDrop: bar_->TranslateWholeText(); break;
    case kRetranslateRow: bar_->RetranslateRow(); break;
    case kRedraw: bar_->Redraw(); break;
    case kFocusSourceCells: bar_->FocusSourceCells(); break;
    default: break;
    }
}

// May be called repeatedly, as after a failed Open, when the destructor calls it again: each part
// is tested or simply reset. The band goes first and gives up its site while the site, the browser
// and the bar core still exist; the bar core is stopped and released last. With bar_ empty, a new
// open is possible.
void BrowserBand::Close() {
    if (band_) {
        band_->ShowDW(FALSE);
        band_->CloseDW(0);
        ComPtr<IObjectWithSite> withSite;
        if (SUCCEEDED(band_.As(&withSite))) withSite->SetSite(nullptr);
        band_.Reset();
    }
    site_.Reset();
    browser_.Reset();
    if (!bar_) return;
    bar_->Stop();
    bar_.Reset();
}

void BrowserBand::RunFunction(PageFunction function, long argument) {
    if (function == PageFunction::AddTranslatedHTML) {
        // The page's function reads the pending display text: it travels with the call.
        Bstr text;
        bar_->get_DisplayHTML(text.ReleaseAndGetAddressOf());
        // A long display text goes out as several messages, in order, instead of one large one.
        for (const Json::Value& part : DisplayParts("add", ToNarrow(text.View(), CP_UTF8))) Send(part);
        return;
    }
    Json::Value call(Json::objectValue);
    call["kind"] = "call";
    call["function"] = ToNarrow(PageFunctionName(function), CP_UTF8);
    // Only this function takes an argument; for the others the member is left out.
    if (function == PageFunction::pointSet) call["argument"] = static_cast<Json::Int64>(argument);
    Send(call);
}

ComPtr<IDispatch> BrowserBand::ElementFromPoint(long, long) {
    // The page reports no elements yet.
    return nullptr;
}

// Posts to the calling thread's own queue with no window, so it must be called on the thread whose
// message loop feeds OnBandMessage. It returns at once, and the work starts when that loop gets to
// the message.
void BrowserBand::PostBandMessage(BandMessage message) { PostThreadMessageW(GetCurrentThreadId(), message, 0, 0); }

}  // namespace mv::browserbar::host
