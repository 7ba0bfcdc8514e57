/*
 * Keeps the installed reporter in one atomic pointer, read afresh at each call, and falls back to
 * a built-in one that prints to standard error and answers by itself.
 */
#include "examples/applet/applet_reporter.h"

#include <atomic>
#include <cstdio>

namespace mv::applet {

namespace {

class StandardErrorReporter final : public AppletReporter {
public:
    int ShowMessage(const std::string& text, const std::string& caption, UINT style) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // Without a person to ask, a question takes its safe answer.
        const UINT buttons = style & 0xF;
        // The low four bits hold the buttons: MB_YESNO | MB_ICONWARNING is 0x34, which leaves 4
        // and answers IDNO.
        if (buttons == MB_YESNO) return IDNO;
        if (buttons == MB_OKCANCEL) return IDCANCEL;
        return IDOK;
    }
    void Beep(UINT /*type*/) override {}
};

std::atomic<AppletReporter*> installed{nullptr};

}  // namespace

void SetAppletReporter(AppletReporter* reporter) { installed.store(reporter); }

AppletReporter& CurrentAppletReporter() {
    static StandardErrorReporter standardError;
    AppletReporter* reporter = installed.load();
    return reporter ? *reporter : standardError;
}

}  // namespace mv::applet
