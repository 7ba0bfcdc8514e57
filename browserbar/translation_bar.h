#pragma once
// TranslationBar: the bar's core without a browser. It serves
// IPiloTranslationBar to its page (the page's window.external), keeps the
// pending display text under a lock, the layout and the page state (the row
// element list, row id and word id of the last row search and selected word),
// and drives the bar's road: the whole-text run of the pending text, the
// re-translation of an edited row and the redraw in the current layout, each
// called by the band for its message. It talks to the translation helper
// ("TenzoHelper.XlateHelper", one per bar) and to the page-information server
// ("TenzoInfoStore.IEInfoServer"), both made on first use.
//
// Lives on the band's thread; only the pending display text is locked. No
// failure leaves a request: it simply ends with nothing shown.

#include <mutex>
#include <string>

#include "browserbar/bar_view.h"
#include "browserbar/translation_session.h"
#include "helper/client/dictionary_selection.h"
#include "interfaces/browserbar.h"
#include "interfaces/browserbar_dispatch.h"
#include "interfaces/helper.h"
#include "interfaces/infostore.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::browserbar {

class TranslationBar final : public ComObject<atl::DispatchImpl<IPiloTranslationBar>> {
public:
    // The registry key (under HKEY_CURRENT_USER) of the bar's settings.
    TranslationBar(BarView& view, BarHost& host, std::u16string settingsKey);

    // IPiloTranslationBar
    HRESULT get_DisplayHTML(BSTR* pVal) override;
    HRESULT put_DisplayHTML(BSTR newVal) override;
    HRESULT get_SideBySide(LONG* pVal) override;
    HRESULT put_SideBySide(LONG newVal) override;
    HRESULT put_EnabledViewType(LONG newVal) override;
    HRESULT put_VisibleStop(LONG newVal) override;
    HRESULT ScriptStopTranslate() override;
    HRESULT ReTranslate(IDispatch* dispSrcElement) override;
    HRESULT OnClickContents(IDispatch* dispEvent) override;

    // The band's road, one operation per message.
    void SetPendingText(std::u16string text) { pendingText_ = std::move(text); }
    const std::u16string& PendingText() const { return pendingText_; }
    void TranslateWholeText();   // 0x0401, 0x0402
    void RetranslateRow();       // 0x0403
    void Redraw();               // 0x0404
    void FocusSourceCells();     // 0x0405
    // The bar is hidden: the run stops and its records go.
    void Stop();

    // Keeps the size, sets it in the page and stores it under "Zoom";
    // nothing when it is the current one.
    void ApplyTextSize(long size);
    // -1 until the first translation applied one.
    long TextSize() const { return textSize_; }

    int Layout() const { return layout_; }
    void SetLayout(int layout) { layout_ = layout; }
    TranslationSession* Session() const { return session_.Get(); }
    const std::u16string& RowId() const { return rowId_; }
    const std::u16string& WordId() const { return wordId_; }
    const std::u16string& EnginePair() const { return enginePair_; }
    // The engine the helper chose for the bar's pair (the alternative words come from it).
    IDispatch* CurrentEngine() const { return currentEngine_.Get(); }

    // The word handed to the user-dictionary editor ("PiloTQUserDictEditor2.Application"),
    // Japanese to English when that is the bar's pair; nothing without the editor.
    void RegisterInUserDictionary(const std::u16string& word);
    // The text the dictionary bar looks up, stored for the browser window.
    void StoreQueryText(const std::u16string& text);

    // A source cell edited in a page that reports it as its row id ("S3")
    // and text: the row is translated again. A row id that names no record
    // does nothing.
    void ReTranslateReported(const std::u16string& rowId, const std::u16string& text);

    // Page operations.
    void Highlight(bool on);
    void SelectWord(IDispatch* label);
    void ReplaceTargetCell(const std::u16string& html);

private:
    ~TranslationBar() override;

    // SideBySide's mapping between the page's value and the layout.
    static int LayoutOfSideBySide(LONG value);
    static LONG SideBySideOfLayout(int layout);

    void Run(PageFunction function, long argument = 0);
    IIEInfoServer& InfoServer();
    IXlateHelper4& Helper();
    // Hands the helper the engine the bar holds, before every call but the pair's.
    IXlateHelper4& HelperWithEngine();
    helper::DictionarySelection ReadSelection(long window);
    // Reads the server's pair and lists, then sets the pair and merges the lists.
    void SetUpEnginePair();
    void SetEnginePair(const std::u16string& pair, const helper::DictionarySelection& selection);
    void ReadFonts(std::u16string& sourceName, std::u16string& targetName, long& sourceSize, long& targetSize);
    void ApplyTextSizeOnce();
    void NewSession();
    void ForgetRow();
    void FindRow(IDispatch* element);

    BarView& view_;
    BarHost& host_;
    std::u16string settingsKey_;

    std::mutex displayLock_;
    std::u16string displayText_;  // guarded by displayLock_

    int layout_ = kSideBySide;
    long textSize_ = -1;
    std::u16string pendingText_;
    std::u16string enginePair_;
    ComPtr<IXlateHelper4> helper_;
    ComPtr<IDispatch> currentEngine_;
    ComPtr<IIEInfoServer> infoServer_;
    ComPtr<TranslationSession> session_;

    ComPtr<IDispatch> rowElements_;
    std::u16string rowId_;
    std::u16string wordId_;
};

}  // namespace mv::browserbar
