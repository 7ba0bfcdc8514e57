#pragma once
// Finding the host programs of the add-ins on this machine: LibreOffice (per
// module: Writer, Calc, Impress), Thunderbird and Chromium, in the usual
// installation places and on the user's PATH. Each installation and module
// becomes a host class in the registry: a ProgID naming host, module and
// major-version band (for example "LibreOffice.Writer.7" for 7 and later),
// LocalServer32 the program, "Version" and "InstallRoot" on the class key.

#include <cstdint>
#include <string>
#include <vector>

namespace mv::addinsetup {

// Where discovery looks. Each list names candidate installation folders in
// the order they are preferred; `path` is searched like PATH.
struct HostPlaces {
    std::vector<std::string> officeRoots;
    std::vector<std::string> thunderbirdRoots;
    std::vector<std::string> chromiumRoots;
    std::string path;

    // /usr/lib, /usr/local/lib and /opt, with the user's PATH.
    static HostPlaces System();
};

struct HostInstallation {
    std::string host;         // "LibreOffice", "Thunderbird", "Chromium"
    std::string module;       // "Writer", "Calc", "Impress", "Mail", "Browser"
    std::string progID;
    std::string classId;
    std::string program;      // the program file
    std::string installRoot;  // the installation folder
    std::string version;      // as the program reports it
    int major = 0;
};

// The version a program reports for --version (the first word of digits and
// dots, at least a major and a minor); empty when it reports none within 10 s.
std::string ReportedVersion(const std::string& program);

// The host class's ProgID: host, module and band ("LibreOffice.Writer.6").
std::string HostProgID(const std::string& host, const std::string& module, int major);
// A class id made from the ProgID, the same on every machine.
std::string HostClassId(const std::string& progID);

class HostDiscovery {
public:
    explicit HostDiscovery(HostPlaces places) : places_(std::move(places)) {}

    // The installations found; versions are taken from the program only when
    // its file changed since the last run (kept in the registry).
    std::vector<HostInstallation> Find();
    // Finds the installations and brings the registry's host classes up to
    // date: new ones written, those whose program has gone removed.
    std::vector<HostInstallation> Run();

private:
    std::string Version(const std::string& program);

    HostPlaces places_;
};

}  // namespace mv::addinsetup
