#pragma once
// The applet reporter of a Qt program: message boxes as Qt dialogs owned by
// the active window, beeps through Qt.

#include "examples/applet/applet_reporter.h"

namespace mv::applet {

class QtAppletReporter final : public AppletReporter {
public:
    // Installed for its lifetime.
    QtAppletReporter() { SetAppletReporter(this); }
    ~QtAppletReporter() override { SetAppletReporter(nullptr); }
    QtAppletReporter(const QtAppletReporter&) = delete;
    QtAppletReporter& operator=(const QtAppletReporter&) = delete;

    int ShowMessage(const std::string& text, const std::string& caption, UINT style) override;
    void Beep(UINT type) override;
};

}  // namespace mv::applet
