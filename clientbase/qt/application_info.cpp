/*
 * Keeps track of the process's current description object and turns failures into numbered alerts.
 * The reports meet in ShowReport, which holds reporting_ while the alert is up, so a failure
 * raised meanwhile is dropped instead of opening a second alert.
 */
#include "clientbase/qt/application_info.h"

#include <optional>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/alert_dialogs.h"
#include "clientbase/qt/beep.h"
#include "clientbase/ui/app_base_texts.h"

namespace mv::client {

namespace {

ApplicationInfo* g_current = nullptr;

// Clears the flag however the alert ends.
class ReportingFlag {
public:
    explicit ReportingFlag(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~ReportingFlag() { flag_ = saved_; }
    ReportingFlag(const ReportingFlag&) = delete;
    ReportingFlag& operator=(const ReportingFlag&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

ApplicationInfo::ApplicationInfo() : previous_(g_current) { g_current = this; }

// Hands the role back to the object that was current before, so objects that overlap must end in
// reverse order of creation.
ApplicationInfo::~ApplicationInfo() {
    if (g_current == this) g_current = previous_;
}

ApplicationInfo* ApplicationInfo::Current() { return g_current; }

std::string ApplicationInfo::ShortApplicationName() const {
    std::string name = ApplicationName();
    for (const char* prefix : {"Merovance ", "MeroVance "}) {
        const std::string p(prefix);
        if (name.compare(0, p.size(), p) == 0) return name.substr(p.size());
    }
    return name;
}

void ApplicationInfo::ShowReport(int number, const std::string& text) {
    if (reporting_) return;
    ReportingFlag flag(reporting_);
    ShowAlert(number, text, "");
}

void ApplicationInfo::ReportException(const std::exception&) { ReportUnknownError(); }

void ApplicationInfo::ReportOutOfMemory() { ShowReport(300, ""); }

void ApplicationInfo::ReportUnknownError() { ShowReport(301, ""); }

// The lookup has three outcomes: no value means an unknown code, an empty text a silent one, and
// other text goes into alert 304. If the lookup itself throws, a beep replaces the alert and the
// exception goes no further.
void ApplicationInfo::ReportErrorCode(unsigned short code) {
    if (reporting_) return;
    std::optional<std::string> text;
    try {
        text = ErrorCodeText(code, CurrentUILanguage());
    } catch (...) {
        Beep(BeepKind::kWarning);
        return;
    }
    if (!text) {
        ReportUnknownError();
        return;
    }
    if (text->empty()) return;
    ShowReport(304, *text);
}

void ApplicationInfo::ReportHResult(HRESULT) { ReportUnknownError(); }

}  // namespace mv::client
