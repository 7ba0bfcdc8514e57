// Host discovery over made-up installations, and once over this machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "addinsetup/component_list.h"
#include "addinsetup/host_discovery.h"
#include "addinsetup/tests/addinsetup_test_support.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
namespace fs = std::filesystem;

// Checks that discovery turns programs on disk into registered host classes with the right band
// and version, and drops classes whose program has gone. Most tests put fake programs below a
// temporary folder, run HostDiscovery over places that point there, and compare the returned hosts
// and the registry. ClassValue goes from a ProgID to its class id and reads one value there: a
// null name means the default value of LocalServer32, a given name a value on the class key
// itself. Its two marker strings tell an unreadable class from an unreadable value.
std::string ClassValue(const std::string& progID, const char* name) {
    std::string classId;
    std::string value;
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, progID + "\\CLSID", nullptr, 260, classId)) return "<no class>";
    const std::string key = "CLSID\\" + classId + (name ? "" : "\\LocalServer32");
    if (!ReadBoundedString(HKEY_CLASSES_ROOT, key, name, 4096, value)) return "<none>";
    return value;
}

// Keyed by ProgID, so two hosts with the same ProgID collapse into the later one; a size check on
// the result counts distinct ProgIDs, not hosts.
std::map<std::string, std::string> ByProgID(const std::vector<HostInstallation>& hosts) {
    std::map<std::string, std::string> result;
    for (const auto& host : hosts) result[host.progID] = host.version;
    return result;
}

// Counts the starts of a fake program from the size of the runs file in its folder, at two bytes a
// start: 2 bytes give 1. A file that cannot be read counts as 0.
int Runs(const fs::path& folder) {
    std::error_code error;
    const auto size = fs::file_size(folder / "runs", error);
    return error ? 0 : static_cast<int>(size / 2);
}

class HostDiscoveryTest : public ::testing::Test {
protected:
    // Only builds paths. A root holds nothing until a test puts a program there, so one set of
    // places serves tests with different installations.
    HostPlaces Places() const {
        HostPlaces places;
        places.officeRoots = {(temp_ / "lo74").string(), (temp_ / "lo64").string()};
        places.thunderbirdRoots = {(temp_ / "tb").string()};
        places.chromiumRoots = {(temp_ / "chromium").string()};
        // The relative entry and the empty one after the last colon must add no hosts; the tests
        // that compare the whole result would show it.
        places.path = (temp_ / "bin").string() + ":relative:";
        return places;
    }

    mv::testing::TempDir temp_;
};

TEST_F(HostDiscoveryTest, EveryInstallationAndModuleBecomesAClassOfItsBand) {
    const std::string office = FakeOffice(temp_ / "lo74", "7.4.7.2");
    FakeThunderbird(temp_ / "tb", "128.5.0esr");
    FakeChromium(temp_ / "chromium", "156.0.8078.149");
    const auto hosts = HostDiscovery(Places()).Run();
    // The band is not simply the major version: 7 and 128 keep their number, while Chromium 156
    // falls in band 100.
    EXPECT_EQ(ByProgID(hosts), (std::map<std::string, std::string>{
                                   {"LibreOffice.Writer.7", "7.4.7.2"},
                                   {"LibreOffice.Calc.7", "7.4.7.2"},
                                   {"LibreOffice.Impress.7", "7.4.7.2"},
                                   {"Thunderbird.Mail.128", "128.5.0esr"},
                                   {"Chromium.Browser.100", "156.0.8078.149"},
                               }));
    EXPECT_EQ(ClassValue("LibreOffice.Calc.7", nullptr), office);
    EXPECT_EQ(ClassValue("LibreOffice.Calc.7", "Version"), "7.4.7.2");
    // Compared in canonical form, because the temporary folder may itself be reached through a
    // symbolic link.
    EXPECT_EQ(ClassValue("LibreOffice.Calc.7", "InstallRoot"), fs::canonical(temp_ / "lo74").string());
    EXPECT_EQ(IsLocalServerPresent("LibreOffice.Writer.7"), 1);
    // The office ran once for its three modules.
    EXPECT_EQ(Runs(temp_ / "lo74/program"), 1);
}

TEST_F(HostDiscoveryTest, OlderOfficeGetsItsOwnBandAndModulesFollowTheirLibraries) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    FakeOffice(temp_ / "lo64", "6.4.7.2");
    // Without this library the 6.4 office keeps Writer and Calc but loses Impress.
    fs::remove(temp_ / "lo64/program/libsdlo.so");
    // An office below 5 has a band of its own that no row names.
    FakeOffice(temp_ / "bin/../lo41", "4.1.0.1");
    fs::create_directories(temp_ / "bin");
    // None of the office roots names lo41, so this link in the PATH folder is the only way to it.
    fs::create_symlink(temp_ / "lo41/program/soffice", temp_ / "bin/soffice");
    const auto found = ByProgID(HostDiscovery(Places()).Run());
    EXPECT_EQ(found.count("LibreOffice.Writer.6"), 1u);
    EXPECT_EQ(found.count("LibreOffice.Impress.6"), 0u);
    EXPECT_EQ(found.count("LibreOffice.Impress.7"), 1u);
    EXPECT_EQ(found.count("LibreOffice.Writer.4"), 1u);  // found through PATH
    // Three modules from 7.4, two from 6.4 and three from 4.1 make 8.
    EXPECT_EQ(found.size(), 3u + 2u + 3u);
}

TEST_F(HostDiscoveryTest, GoneProgramsLoseTheirClassesAndVersionsAreKeptWhileTheFileIsUnchanged) {
    FakeOffice(temp_ / "lo74", "7.4.7.2");
    FakeThunderbird(temp_ / "tb", "128.5.0esr");
    HostDiscovery(Places()).Run();
    HostDiscovery(Places()).Run();
    // Two discoveries but one start: the second reused the version, since the file had not
    // changed.
    EXPECT_EQ(Runs(temp_ / "tb"), 1);

    fs::remove(temp_ / "tb/thunderbird");
    // A newer office in the same band replaces the class's program and version.
    FakeOffice(temp_ / "lo74", "7.6.1.1");
    fs::last_write_time(temp_ / "lo74/program/soffice", fs::file_time_type::clock::now() + std::chrono::hours(1));
    const auto found = ByProgID(HostDiscovery(Places()).Run());
    EXPECT_EQ(found.count("Thunderbird.Mail.128"), 0u);
    EXPECT_EQ(ClassValue("Thunderbird.Mail.128", nullptr), "<no class>");
    // The class id can be worked out from the ProgID, so its key can be checked even though the
    // ProgID no longer leads to it.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + HostClassId("Thunderbird.Mail.128")));
    EXPECT_EQ(ClassValue("LibreOffice.Writer.7", "Version"), "7.6.1.1");
}

TEST_F(HostDiscoveryTest, ProgramsWithoutAVersionOrMarkerAreNotHosts) {
    // The marker file and a module library are in place, so the missing version alone rules the
    // office out. The mail program below is the reverse case: a version, but no marker.
    FakeProgram(temp_ / "lo74/program/soffice", "no version here");
    mv::testing::WriteFile(temp_ / "lo74/program/types.rdb", "");
    mv::testing::WriteFile(temp_ / "lo74/program/libswlo.so", "");
    FakeProgram(temp_ / "tb/thunderbird", "Mozilla Thunderbird 128.5.0esr");  // no application.ini
    EXPECT_TRUE(HostDiscovery(Places()).Run().empty());
}

// A number counts only when a dot and a digit follow it directly. In "Build 2024 .5" a space
// follows 2024 and no digit stands before the dot, so the result is empty; "Version 12 of 7.3"
// skips 12 and gives 7.3. Letters attached to the end stay, as in 128.5.0esr.
TEST(ReportedVersionTest, TheFirstDottedNumberIsTheVersion) {
    mv::testing::TempDir temp;
    struct Case {
        const char* output;
        const char* version;
    } cases[] = {
        {"LibreOffice 7.4.7.2 40(Build:2)", "7.4.7.2"},
        {"Mozilla Thunderbird 128.5.0esr", "128.5.0esr"},
        {"Build 2024 .5", ""},
        {"Chromium 156.0.8078.149 built on Debian", "156.0.8078.149"},
        {"Version 12 of 7.3", "7.3"},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // Each case rewrites the same path, so a version remembered by path alone would fail here.
        EXPECT_EQ(ReportedVersion(FakeProgram(temp / "program", c.output)), c.version);
    }
    EXPECT_EQ(ReportedVersion((temp / "missing").string()), "");
}

// What this machine has: each host found exactly when its program is installed.
TEST(RealHostDiscoveryTest, FindsTheInstalledHosts) {
    const auto hosts = HostDiscovery(HostPlaces::System()).Run();
    std::map<std::string, std::string> modules;
    // Leaves the band out of the key, so the checks below do not depend on which version is
    // installed.
    for (const auto& host : hosts) modules[host.host + "." + host.module] = host.version;
    const bool office = fs::exists("/usr/lib/libreoffice/program/soffice");
    for (const char* module : {"LibreOffice.Writer", "LibreOffice.Calc", "LibreOffice.Impress"}) {
        // A module is expected only when both soffice and the module's own library exist.
        EXPECT_EQ(modules.count(module) == 1, office && fs::exists(std::string("/usr/lib/libreoffice/program/lib") +
                                                                     (std::string(module) == "LibreOffice.Writer" ? "swlo.so"
                                                                      : std::string(module) == "LibreOffice.Calc" ? "sclo.so"
                                                                                                                   : "sdlo.so")))
            << module;
    }
    EXPECT_EQ(modules.count("Thunderbird.Mail") == 1, fs::exists("/usr/lib/thunderbird/thunderbird"));
    EXPECT_EQ(modules.count("Chromium.Browser") == 1, fs::exists("/usr/lib/chromium/chromium"));
    for (const auto& host : hosts) {
        EXPECT_GT(host.major, 0) << host.progID;
        EXPECT_EQ(IsLocalServerPresent(host.progID), 1) << host.progID;
    }
}

}  // namespace
}  // namespace mv::addinsetup
