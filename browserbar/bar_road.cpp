// The bar's road: the whole-text run, the re-translation of an edited row,
// the redraw, and the set-up of the engine pair and its dictionaries through
// the page-information server and the helper.

#include "browserbar/translation_bar.h"

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/registry.h"

namespace mv::browserbar {
namespace {

// Turns a failed COM result into a C++ exception carrying the HRESULT. `TranslateWholeText` and
// `RetranslateRow` catch everything, so these exceptions end there. Success codes other than S_OK
// pass.
void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw static_cast<HRESULT>(result);
}

// A creation that reports success but yields no object is treated as out of memory, so callers can
// dereference the pointer without a further test.
template <class T>
void CreateByProgId(const std::u16string& progId, ComPtr<T>& object) {
    ThrowIfFailed(CreateInstance(progId, CLSCTX_ALL, &object));
    if (!object) throw E_OUTOFMEMORY;
}

using ListGetter = HRESULT (IIEInfoServer::*)(LONG, VARIANT*);

// The getter is passed as a member pointer so that the four dictionary lists share one call, one
// check and one conversion.
helper::DictionaryList ReadList(IIEInfoServer& server, ListGetter getter, long window) {
    Variant value;
    ThrowIfFailed((server.*getter)(window, &value));
    return SafeArrayToStringVector(value);
}

// "S12" → 12; false for an id that names no row.
bool RowNumber(const std::u16string& rowId, long& row) {
    // Allows one leading character, which is not checked, and one to ten digits. "S2147483647" is
    // the largest id accepted; "S" and "S2147483648" are refused. `row` is written only on
    // success.
    if (rowId.size() < 2 || rowId.size() > 11) return false;
    long value = 0;
    for (std::size_t i = 1; i < rowId.size(); ++i) {
        if (rowId[i] < u'0' || rowId[i] > u'9') return false;
        value = value * 10 + (rowId[i] - u'0');
    }
    if (value > 0x7fffffffL) return false;
    row = value;
    return true;
}

constexpr long kDefaultTextSize = 12;

}  // namespace

// Created on first use and kept for later calls. Failure throws, so the returned reference is
// never null.
IIEInfoServer& TranslationBar::InfoServer() {
    if (!infoServer_) CreateByProgId(u"TenzoInfoStore.IEInfoServer", infoServer_);
    return *infoServer_;
}

IXlateHelper4& TranslationBar::Helper() {
    if (!helper_) CreateByProgId(u"TenzoHelper.XlateHelper", helper_);
    return *helper_;
}

// Hands this bar's engine to the helper before each use, so the call that follows does not depend
// on whichever engine the helper held before.
IXlateHelper4& TranslationBar::HelperWithEngine() {
    IXlateHelper4& helper = Helper();
    helper.SetCurrentEngine(currentEngine_.Get());
    return helper;
}

// A failure in any of the four reads throws, so a partly filled selection is never applied.
helper::DictionarySelection TranslationBar::ReadSelection(long window) {
    IIEInfoServer& server = InfoServer();
    helper::DictionarySelection selection;
    selection.technicalToAdd = ReadList(server, &IIEInfoServer::GetTechnicalDictionariesToAdd, window);
    selection.userToAdd = ReadList(server, &IIEInfoServer::GetUserDictionariesToAdd, window);
    selection.technicalToRemove = ReadList(server, &IIEInfoServer::GetTechnicalDictionariesToRemove, window);
    selection.userToRemove = ReadList(server, &IIEInfoServer::GetUserDictionariesToRemove, window);
    return selection;
}

// Reads the pair and the dictionaries before changing anything, so a failed read leaves the
// current engine as it was.
void TranslationBar::SetUpEnginePair() {
    const long window = host_.BrowserWindow();
    Bstr pair;
    ThrowIfFailed(InfoServer().GetEnginePair(window, pair.ReleaseAndGetAddressOf()));
    const helper::DictionarySelection selection = ReadSelection(window);
    SetEnginePair(pair.Str(), selection);
}

// Uses `Helper()` and not `HelperWithEngine()`, which would put the old engine back before the new
// one is fetched. `enginePair_` is assigned last, so it changes only after the dictionaries have
// been applied; `RetranslateRow` compares against it.
void TranslationBar::SetEnginePair(const std::u16string& pair, const helper::DictionarySelection& selection) {
    ThrowIfFailed(Helper().SetEnginePair(Bstr(pair).Get()));
    ThrowIfFailed(Helper().GetCurrentEngine(currentEngine_.ReleaseAndGetAddressOf()));
    ComPtr<ITranslationEngine3> engine;
    // The dictionaries are applied through ITranslationEngine3, so an engine without that
    // interface ends the set-up here.
    if (!currentEngine_ || FAILED(currentEngine_.As(&engine)) || !engine) throw E_FAIL;
    helper::ApplyDictionarySelection(engine.Get(), selection);
    enginePair_ = pair;
}

void TranslationBar::ReadFonts(std::u16string& sourceName, std::u16string& targetName, long& sourceSize,
                               long& targetSize) {
    for (int side = 0; side < 2; ++side) {
        Bstr pair;
        ThrowIfFailed(HelperWithEngine().GetCurrentEnginePair(pair.ReleaseAndGetAddressOf()));
        LONG sourceCodePage = 0, targetCodePage = 0;
        ThrowIfFailed(HelperWithEngine().GetNeedCodePage(pair.Get(), &sourceCodePage, &targetCodePage));
        Bstr source, target;
        INT sourcePoints = 0, targetPoints = 0;
        ThrowIfFailed(HelperWithEngine().GetAppFontInfo(pair.Get(), source.ReleaseAndGetAddressOf(),
                                                        target.ReleaseAndGetAddressOf(), &sourcePoints,
                                                        &targetPoints));
        // Each call returns the fonts of both sides. The source font is kept from the first pass
        // and the target font from the second, so a failure in the second leaves the source
        // outputs already written.
        if (side == 0) {
            sourceName = source.Str();
            sourceSize = sourcePoints;
        } else {
            targetName = target.Str();
            targetSize = targetPoints;
        }
    }
}

void TranslationBar::ApplyTextSizeOnce() {
    // -1 marks that no size has been applied yet. Later runs return here, so they neither read the
    // registry again nor override a size set meanwhile.
    if (textSize_ != -1) return;
    long size = kDefaultTextSize;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey_.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        DWORD value = 0, type = 0, bytes = sizeof value;
        // Only a four-byte REG_DWORD is accepted. A missing value or one of another type leaves
        // the default of 12.
        if (RegQueryValueExW(key, u"Zoom", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && bytes == sizeof value)
            size = static_cast<long>(value);
        RegCloseKey(key);
    }
    ApplyTextSize(size);
}

// An unchanged size returns early, with no page script and no registry write. On a first run
// without a stored Zoom, 12 is sent to the page and also stored.
void TranslationBar::ApplyTextSize(long size) {
    if (size == textSize_) return;
    textSize_ = size;
    Run(PageFunction::pointSet, size);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingsKey_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const DWORD value = static_cast<DWORD>(size);
        RegSetValueExW(key, u"Zoom", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

void TranslationBar::NewSession() {
    // Others may still hold a reference to the old session, so it is detached explicitly; dropping
    // this pointer alone might not end its life.
    if (session_) session_->Detach();
    session_ = MakeComObject<TranslationSession>(static_cast<IPiloTranslationBar*>(this));
}

// The order matters: the engine is set up first, the earlier run is stopped before its session is
// replaced, and the new session is prepared before the helper gets it. A failure before the text
// is cleared leaves it in `pendingText_`.
void TranslationBar::TranslateWholeText() {
    try {
        SetUpEnginePair();
        ThrowIfFailed(HelperWithEngine().StopTranslate());
        NewSession();
        ApplyTextSizeOnce();
        std::u16string sourceFont, targetFont;
        long sourceSize = 0, targetSize = 0;
        ReadFonts(sourceFont, targetFont, sourceSize, targetSize);
        ForgetRow();
        session_->Prepare(enginePair_, pendingText_, sourceFont, targetFont, sourceSize, targetSize, layout_,
                          TranslationSession::kWholeText);
        // With empty text the session has been renewed and prepared, but no run is started.
        if (pendingText_.empty()) return;
        pendingText_.clear();
        ComPtr<IDispatch> filter;
        ThrowIfFailed(session_->QueryInterface(IID_IDispatch, filter.ReleaseAndGetVoidAddressOf()));
        ThrowIfFailed(HelperWithEngine().StartTranslate(filter.Get()));
    } catch (...) {
        // The run does not start; nothing is shown.
    }
}

// Does the work that `ReTranslateReported` posted, taking the row and text from the members it
// filled. Nothing happens without a session or while its run is still going.
void TranslationBar::RetranslateRow() {
    if (!session_ || session_->Running()) return;
    long row = 0;
    // An edit whose row was not found changes no row.
    if (!RowNumber(rowId_, row)) return;
    try {
        const long window = host_.BrowserWindow();
        Bstr pair;
        ThrowIfFailed(InfoServer().GetEnginePair(window, pair.ReleaseAndGetAddressOf()));
        // Another pair chosen since: the engine of the table translates the sentence.
        if (pair.View() == enginePair_) {
            // Even with the same pair the dictionary choice may have changed, so it is read and
            // applied again before the sentence is translated.
            const helper::DictionarySelection selection = ReadSelection(window);
            SetEnginePair(pair.Str(), selection);
        }
        std::u16string sourceFont, targetFont;
        long sourceSize = 0, targetSize = 0;
        ReadFonts(sourceFont, targetFont, sourceSize, targetSize);
        wordId_.clear();
        // Passing the row number in place of `kWholeText` limits the run to that row.
        session_->Prepare(enginePair_, pendingText_, sourceFont, targetFont, sourceSize, targetSize, layout_, row);
        ComPtr<IDispatch> filter;
        ThrowIfFailed(session_->QueryInterface(IID_IDispatch, filter.ReleaseAndGetVoidAddressOf()));
        ThrowIfFailed(HelperWithEngine().StartTranslate(filter.Get()));
    } catch (...) {
    }
}

void TranslationBar::ReTranslateReported(const std::u16string& rowId, const std::u16string& text) {
    long row = 0;
    // The row is a zero-based index into the session's records: "S12" needs at least 13 of them.
    // An id that fails leaves the pending state untouched.
    if (!session_ || !RowNumber(rowId, row) || static_cast<std::size_t>(row) >= session_->Records().size()) return;
    Highlight(false);
    rowElements_.Reset();
    pendingText_ = text;
    rowId_ = rowId;
    // Posted last, once the text and row id are in place. The members hold one edit only, so a
    // second report before the message is handled replaces the first.
    host_.PostBandMessage(kRetranslateRow);
}

void TranslationBar::Redraw() {
    // Without a session a fresh one is made, so there is always an object to redisplay.
    if (!session_) NewSession();
    ForgetRow();
    session_->Redisplay(layout_);
}

void TranslationBar::Stop() {
    try {
        // Tests the member directly, because `Helper()` would create a helper just to stop it.
        // Failures are swallowed so that the session below is detached in any case.
        if (helper_) HelperWithEngine().StopTranslate();
    } catch (...) {
    }
    if (session_) session_->Detach();
    session_.Reset();
}

}  // namespace mv::browserbar
