#pragma once
// Whether a host program runs: a top-level window whose title contains the
// host's name, confirmed by a process whose image has the host's file name.
// The add-in manager never changes an add-in's registration while its host
// runs.

#include <functional>
#include <string>
#include <vector>

namespace mv::addinsetup {

// Where the check looks; the system's is X11 and /proc, tests bring their own.
class RunningSources {
public:
    enum class Windows { kListed, kNoDisplay, kFailed };

    virtual ~RunningSources() = default;
    // The titles of the top-level windows; kNoDisplay when there is no display
    // to ask, kFailed (with a system text) when the display cannot be read.
    virtual Windows WindowTitles(std::vector<std::string>& titles, std::string& systemText) = 0;
    // The image paths of the running processes; false when they cannot be listed.
    virtual bool ProcessImages(std::vector<std::string>& images) = 0;
};

// The X11 client list of $DISPLAY and this user's processes of /proc that
// can hold this user's profiles (another user's host never blocks this one).
RunningSources& SystemRunningSources();

// The image of one /proc entry: the target of `exe` (without " (deleted)"),
// else the first word of `cmdline`; empty when neither can be read.
std::string ProcessImage(const std::string& procEntry);

// Whether a process with this command line (program, then its arguments)
// can hold this user's profile of its host: an office, Chromium or mail
// program that names a profile of its own counts only when it names the
// user's default one (the office's user installation, Chromium's user data
// folder); the mail program's default profile is the one it picks itself.
bool UsesTheUsersProfile(const std::vector<std::string>& commandLine);

// Whether a process with this environment ("NAME=value" entries) finds its
// hosts' default profiles where this process does: HOME, XDG_CONFIG_HOME,
// CHROME_CONFIG_HOME and MV_OFFICE_PROFILE as here. A program started with
// another home (a test's, another session's) keeps its profile there. An
// environment that could not be read counts as the same. Asked only of a
// program that names no profile on its command line.
bool SharesTheUsersProfileFolders(const std::vector<std::string>& environment);

// Shows a check's message: its string id and, for 20004, the system's text.
using RunningMessage = std::function<void(int messageId, const std::string& systemText)>;

inline constexpr int kMessageWindowsNotListed = 20004;

struct RunningRow {
    const char* title;
    std::vector<const char*> executables;
    int messageId;
};

// The rows of the hosts, by the names the document uses.
namespace running_rows {
extern const RunningRow kBrowser;
extern const RunningRow kWriter2003, kCalc2003, kMail2003, kImpress2003, kAccess2003, kFrontPage2003;
extern const RunningRow kWriter2002, kCalc2002, kMail2002, kImpress2002, kAccess2002, kFrontPage2002;
extern const RunningRow kWriter2000, kCalc2000, kMail2000, kImpress2000, kAccess2000, kFrontPage2000;
extern const RunningRow kWord98, kExcel97, kPowerPoint97, kTaro;
}  // namespace running_rows

class RunningCheck {
public:
    RunningCheck(RunningSources& sources, RunningMessage message, bool interactive)
        : sources_(sources), message_(std::move(message)), interactive_(interactive) {}

    // 1 when the host counts as running (also when windows cannot be listed), else 0.
    int IsApplicationRunning(const std::string& title, const std::string& executable, int messageId);
    // True when a process image has the executable's file name (compared
    // upper-cased over the whole name); `listed` false when no list was had.
    bool FindRunningProcess(const std::string& executable, bool& listed);
    // One row: each of its executables in turn, stopping at the first that runs.
    int IsRowRunning(const RunningRow& row);

    void SetInteractive(bool interactive) { interactive_ = interactive; }

private:
    RunningSources& sources_;
    RunningMessage message_;
    bool interactive_;
};

}  // namespace mv::addinsetup
