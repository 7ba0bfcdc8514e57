#pragma once
// The example browser's main frame: for now an empty titled frame with the
// application menu; the frame answers the application's commands.

#include <functional>
#include <string>

#include <QMainWindow>

#include "platform/win32/types.h"

namespace mv::examples {

class CPiloExampleBrowserApp;

class BrowserMainFrame final : public QMainWindow {
public:
    explicit BrowserMainFrame(CPiloExampleBrowserApp& app);

    // The application's commands (ID_INITIALIZE, ID_AUTOSEARCH, 57664 …).
    void OnCommand(UINT command);

    // What the frame has done so far, for the tests that drive it.
    int Initializations() const { return initializations_; }
    const std::string& LastAutoSearch() const { return lastAutoSearch_; }
    int AutoSearches() const { return autoSearches_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowAboutBox();

    CPiloExampleBrowserApp& app_;
    int initializations_ = 0;
    int autoSearches_ = 0;
    std::string lastAutoSearch_;
};

}  // namespace mv::examples
