#pragma once
// The preferences editor's application: started by COM it waits for a
// client's Command; started by the user it shows its sheet through an applet
// object of its own. A second start brings the first sheet forward and ends.

#include <memory>

#include "clientbase/qt/app_base.h"
#include "options/tenzo_options_info.h"

namespace mv::client {
class ComServerStart;
}

namespace mv::options {

inline constexpr WORD kOptionsRegistryScript = 102;
inline constexpr char kStandAloneMutex[] = "TenzoOptionsStandAlone";

class TenzoOptionsApp : public client::AppBase {
    Q_OBJECT

public:
    TenzoOptionsApp(int& argc, char** argv);
    ~TenzoOptionsApp() override;

    bool InitApplicationInstance() override;
    int ExitApplicationInstance() override;
    std::unique_ptr<client::RunningInstance> FindRunningInstance() override;
    QWidget* InstanceWindow() const override;
    // The program's path with its extension made "chm".
    void WinHelp() override;

private:
    std::unique_ptr<client::ComServerStart> server_;
};

}  // namespace mv::options
