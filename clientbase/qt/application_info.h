#pragma once
// Each program's description of itself: its names and title, and the error
// reports in the user-interface language. The framework reaches the one
// object of the process through ApplicationInfo::Current().

#include <exception>
#include <string>

#include "platform/win32/types.h"

namespace mv::client {

class ApplicationInfo {
public:
    virtual ~ApplicationInfo();
    ApplicationInfo(const ApplicationInfo&) = delete;
    ApplicationInfo& operator=(const ApplicationInfo&) = delete;

    // The program's object, null before one is made.
    static ApplicationInfo* Current();

    // The program's internal name.
    virtual std::string ApplicationName() const = 0;
    // The name without a leading "Merovance " or "MeroVance ".
    virtual std::string ShortApplicationName() const;
    // Reports an exception object: as ReportUnknownError.
    virtual void ReportException(const std::exception& error);
    // Alert 300.
    virtual void ReportOutOfMemory();
    // Alert 301.
    virtual void ReportUnknownError();
    // Alert 304 with the code's text; nothing for a silent code; an unknown
    // code as ReportUnknownError. A failure while reporting beeps.
    virtual void ReportErrorCode(unsigned short code);
    // A failed HRESULT: as ReportUnknownError.
    virtual void ReportHResult(HRESULT result);
    // The title for windows and messages.
    virtual std::string DisplayTitle() const = 0;

    // True while a report is on screen; reports meanwhile are skipped.
    bool IsReporting() const { return reporting_; }

protected:
    // The newest object becomes the process's.
    ApplicationInfo();

    // Shows the alert unless a report is already on screen.
    void ShowReport(int number, const std::string& text);

private:
    bool reporting_ = false;
    ApplicationInfo* previous_;
};

}  // namespace mv::client
