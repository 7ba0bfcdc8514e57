#pragma once
// The band in Chromium: one bar page, one port, one band. The page's first
// "open" message is the band's creation with its site (the bar, vertical or
// horizontal, and the browser window it serves); its later messages are the
// band's requests; the port's end hides and closes it. The band is the bar
// core's view and host: page functions go out as messages, the pending
// display text in parts the page joins, and the band's own messages are
// thread messages of the serving thread.
//
// Messages from the page:
//   {"kind":"open","bar":"vertical"|"horizontal","window":<Chromium window id>}
//   {"kind":"show","frames":[{"path":[…],"text":…}, …][,"road":"menu"]}  (frames
//       absent: a tab the extension may not script; "menu": a context-menu
//       entry's command, else a toolbar button's)
//   {"kind":"drop","text":…}
//   {"kind":"stop"}
//   {"kind":"sideBySide","value":<the checkbox's value>}
//   {"kind":"rightClick","x":…,"y":…,"selection":…,"row":"S<n>"|null,"label":"<link>"|null,
//       "cut"|"copy"|"paste"|"print"|
//       "printPreview":"enabled"|"disabled"|"unsupported","clipboard":"text"|"empty"|"unreadable"}
//   {"kind":"command","command":<number>}
//   {"kind":"bandInfo","bar":…}  (one-shot, before the bottom page is placed)
//   {"kind":"retranslate","row":"S<n>","text":…}  (an edited source cell)
// Messages to the page:
//   {"kind":"opened","layout":…,"sideBySide":…}
//   {"kind":"call","function":<page function>[,"argument":n]}
//   {"kind":"add","part":…,"more":…}  (parts of one display text)
//   {"kind":"menu","x":…,"y":…,"items":[…]}  (bar_menus.h)
//   {"kind":"edit","command":"cut"|"copy"|"paste"}, {"kind":"print","preview":bool}
//   {"kind":"highlight","row":…,"label":…}  (the word and its counterpart)
//   {"kind":"replaceTarget","row":…,"html":…}  (the row's target cell)
//   {"kind":"dialog",…}  (bar_menus.h)

#include <json/value.h>

#include "browserbar/bar_view.h"
#include "browserbar/host/band_site.h"
#include "browserbar/translation_bar.h"
#include "browserbar/word_alternatives.h"

namespace mv::browserbar::host {

class NativeHost;

class BrowserBand final : public BarView, public BarHost {
public:
    explicit BrowserBand(NativeHost& port);
    ~BrowserBand();
    BrowserBand(const BrowserBand&) = delete;
    BrowserBand& operator=(const BrowserBand&) = delete;

    // One message of the page.
    void Serve(const Json::Value& message);
    // One of the band's own messages (0x0401 to 0x0405).
    void OnBandMessage(UINT message);
    // The page is gone: the run stops and its records go.
    void Close();

    // BarView
    void RunFunction(PageFunction function, long argument) override;
    ComPtr<IDispatch> ElementFromPoint(long x, long y) override;
    // BarHost
    void PostBandMessage(BandMessage message) override;
    long BrowserWindow() override { return window_; }

private:
    void Open(const Json::Value& message);
    // The extension's one-shot question before it places the bottom page:
    // the band's GetBandInfo, {"kind":"bandInfo","minWidth":…,"minHeight":…,"title":…}.
    void BandInfo(const Json::Value& message);
    // The bar's command object, made by its ProgID, asks the browser to show
    // the band; the band shown takes the reported selection.
    void Show(const Json::Value& message);
    void ShowBar(const CLSID& bar, bool show);
    void ShowSelection(const Json::Value& message);
    void Drop(const Json::Value& message);
    void RightClick(const Json::Value& message);
    void Command(int command);
    void Print(bool preview);
    // The word under a right click: its alternatives, then the word menu.
    void WordClick(long row, long link, const Json::Value& point);
    void ApplyAlternative(std::size_t alternative);
    void Highlight();
    void Send(const Json::Value& message);

    NativeHost& port_;
    ComPtr<TranslationBar> bar_;
    // The band object made by its registered CLSID, with its site.
    const CLSID* bandId_ = nullptr;
    const char16_t* buttonProgId_ = nullptr;
    ComPtr<IDeskBand> band_;
    ComPtr<BrowserAdapter> browser_;
    ComPtr<BandSite> site_;
    // The show message whose command runs.
    const Json::Value* showing_ = nullptr;
    long window_ = 0;
    // The word of the last word click and its alternatives.
    long wordRow_ = -1;
    long wordLink_ = -1;
    WordAlternatives alternatives_;
    // The view's selection at the last right click.
    std::u16string selection_;
};

}  // namespace mv::browserbar::host
