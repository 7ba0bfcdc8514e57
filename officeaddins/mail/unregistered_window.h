#pragma once
// The translation window as long as no component is registered for it: it
// cannot be created, so every run ends with the start-up failure message.

#include "officeaddins/mail/item_translation.h"

namespace mv::officeaddins::mail {

class UnregisteredWindow : public TransWindow {
public:
    bool CreateTransWindow(int) override { return false; }
    bool ShowTransWindow(std::string_view, long) override { return false; }
    void SetTransOutputMode(int) override {}
    long TranslateByTransWindow(std::string_view, std::string&) override { return 0; }
    void StopTransWindow() override {}
    void ReleaseTransWindow() override {}
};

}  // namespace mv::officeaddins::mail
