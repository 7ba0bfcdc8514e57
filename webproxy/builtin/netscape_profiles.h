#pragma once
// An installed Netscape 6 (or Mozilla) browser: its version, its users'
// profiles and their preference files "prefs.js", the POP3 accounts of its
// mail program, and the start-page record the browser's set-up keeps for
// the current profile (read and updated by the side bar). The Windows
// folders it searches are settings here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::webproxy {

// The lines of one "prefs.js", without their line feeds.
class PrefsJsFile {
public:
    bool Load(const std::string& path);
    // Writes only when a line changed since Load, through a temporary file
    // renamed over the old one; false when that fails.
    bool Save(const std::string& path);

    // The first "user_pref(\"name\"," line, or none.
    std::optional<std::size_t> FindLine(const std::string& name) const;
    bool GetStringPref(const std::string& name, std::string& value) const;
    bool GetIntPref(const std::string& name, int& value) const;
    // A changed line moves to the end; "\" and "\"" in the value are escaped.
    void SetStringPref(const std::string& name, const std::string& value);
    void SetIntPref(const std::string& name, int value);
    void RemovePref(const std::string& name);

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void SetLine(const std::string& name, const std::string& line);

    std::vector<std::string> lines_;
    bool changed_ = false;
};

struct NetscapeProfile {
    std::string name;
    std::string directory;
    bool operator==(const NetscapeProfile&) const = default;
};

// "http=" host, then ":" port when the port is above 0.
struct MailAccount {
    std::string server;
    std::string userName;
};
std::string ServerText(const std::string& host, int port);
std::string ServerHostOf(const std::string& server);
int ServerPortOf(const std::string& server);

// What the browser's set-up saved of a profile's start page.
struct StartPageRecord {
    int state = 0;      // 0 until the side-bar tab was shown, then 1; the set-up may write 2
    bool flag = false;
    int kept1 = 0;
    int kept2 = 0;
    int startPageKind = 0;  // 0 blank page, 1 home page, 2 last visited page
    std::string url;
};

// "status=s0;s1;s2;s3;s4;url=…"; numbers that cannot be read stay 0.
StartPageRecord ParseStartPageRecord(std::string_view text);
std::string FormatStartPageRecord(const StartPageRecord& record);

// Where the profiles are looked for.
struct ProfileFolders {
    std::string windowsFolder;
    std::string applicationDataFolder;  // may be empty
    int systemKind = 0;                 // 7 lists every profile found
    // The "Netscape6WindowsFolder", "Netscape6AppDataFolder" and
    // "Netscape6SystemKind" settings.
    static ProfileFolders Read();
};

class Netscape6 {
public:
    explicit Netscape6(ProfileFolders folders = ProfileFolders::Read()) : folders_(std::move(folders)) {}

    // CurrentVersion under HKLM\SOFTWARE\Netscape\Netscape 6, when it begins with "6".
    std::string GetInstalledVersion() const;
    bool GetVersion(int& major, int& minor, std::string& language) const;
    std::vector<NetscapeProfile> GetProfiles() const;
    std::vector<MailAccount> GetMailAccounts(const NetscapeProfile& profile) const;
    bool SetMailAccount(const NetscapeProfile& profile, const MailAccount& account) const;

    // The current profile's name and the text of its start-page record, both
    // from the Netscape6 preference file; false when either is empty.
    static bool ReadCurrentStartPage(std::string& profile, StartPageRecord& record);
    static void WriteStartPage(const std::string& profile, const StartPageRecord& record);

private:
    ProfileFolders folders_;
};

}  // namespace mv::webproxy
