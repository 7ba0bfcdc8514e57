#pragma once
// An add-in's client interface (derived from TransWindowClientBase) served by
// its own set of the translation-window client (a TXTrans): the shared
// operations here, the add-in's own ones from `trans_` in the class that
// derives. And the client with no window, for runs that only read.

#include "officeaddins/common/trans_window_client.h"
#include "officeaddins/common/tx_trans.h"

namespace mv::officeaddins {

template <class Client, class Trans>
class TXTransWindow : public Client {
public:
    bool CreateTransWindow(int direction) override {
        return trans_.CreateTransWindow(static_cast<std::int16_t>(direction));
    }
    // The window takes its arguments by reference: it gets copies.
    bool ShowTransWindow(const std::u16string& title, std::int32_t length) override {
        std::u16string text = title;
        return trans_.ShowTransWindow(text, length);
    }
    std::int32_t TranslateByTransWindow(const std::u16string& text, std::u16string& translated) override {
        std::u16string sent = text;
        return trans_.TranslateByTransWindow(sent, translated);
    }
    void ReleaseTransWindow() override { trans_.ReleaseTransWindow(); }

protected:
    Trans trans_;
};

// Creates nothing; a text gives -99, as with no window held.
template <class Client>
class NoTransWindow : public Client {
public:
    bool CreateTransWindow(int) override { return false; }
    bool ShowTransWindow(const std::u16string&, std::int32_t) override { return false; }
    std::int32_t TranslateByTransWindow(const std::u16string&, std::u16string&) override { return kNoTransWindow; }
    void ReleaseTransWindow() override {}
};

}  // namespace mv::officeaddins
