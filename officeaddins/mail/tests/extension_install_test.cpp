/*
 * Exercises finding the user's default Thunderbird profile and installing the mail extension into
 * it, with temporary folders in place of the home folder. Installing needs a profile, because the
 * extension is side-loaded there, while the host's manifest goes to a folder under the home
 * itself. Uninstalling takes both away again. The two files must agree on the extension's id, or
 * the extension could not reach its host.
 */
#include "officeaddins/mail/extension_install.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/temp_dir.h"

namespace mv::officeaddins::mail {
namespace {

namespace fs = std::filesystem;

TEST(DefaultMailProfile, TheInstallationsDefaultThenTheMarkedThenTheFirst) {
    struct Case {
        const char* name;
        std::string ini;
        std::string expected;  // relative to the mail folder; "-" none; "/…" absolute
    };
    // In the first case Profile0 is marked Default=1, yet the [Install…] section's b.release wins.
    // The "first" case mixes LF and CRLF, so a CR left on the path would make it fail.
    const Case cases[] = {
        {"installation default",
         "[Profile0]\nName=a\nIsRelative=1\nPath=a.default\nDefault=1\n\n[Install4F96D1932A9F858E]\n"
         "Default=b.release\nLocked=1\n",
         "b.release"},
        {"marked default", "[Profile0]\nPath=a.one\nIsRelative=1\n[Profile1]\nPath=b.two\nIsRelative=1\nDefault=1\n",
         "b.two"},
        {"first", "[General]\nStartWithLastProfile=1\r\n[Profile0]\r\nPath=only.one\r\nIsRelative=1\r\n", "only.one"},
        {"absolute", "[Profile0]\nPath=/srv/profile\nIsRelative=0\n", "/srv/profile"},
        {"no profile", "[General]\nVersion=2\n", "-"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh home, so no profiles.ini of an earlier case can answer for it.
        mv::testing::TempDir home;
        fs::create_directories(home / ".thunderbird");
        mv::testing::WriteFile(home / ".thunderbird/profiles.ini", c.ini);
        const auto profile = DefaultMailProfile(home.path());
        if (c.expected == "-") {
            EXPECT_FALSE(profile) << c.name;
        } else if (c.expected.starts_with("/")) {
            EXPECT_EQ(profile, fs::path(c.expected)) << c.name;
        } else {
            EXPECT_EQ(profile, home / ".thunderbird" / c.expected) << c.name;
        }
    }
    // A home without a .thunderbird folder is no error, just no profile.
    mv::testing::TempDir empty;
    EXPECT_FALSE(DefaultMailProfile(empty.path()));
}

TEST(InstallMailExtension, SideLoadsTheExtensionAndRegistersTheHostThenRemovesBoth) {
    mv::testing::TempDir home;
    fs::create_directories(home / ".thunderbird/p.default");
    mv::testing::WriteFile(home / ".thunderbird/profiles.ini", "[Profile0]\nPath=p.default\nIsRelative=1\n");
    ASSERT_TRUE(InstallMailExtension(home.path(), "/opt/tenzo/extension", "/opt/tenzo/bin/mvmailhost"));
    // The side-loaded file is named after the extension's id and holds nothing but the path of its
    // folder; even a trailing line end would fail the comparison.
    EXPECT_EQ(mv::testing::ReadFile(home / ".thunderbird/p.default/extensions/tenzo-mail-addin@tenzo.example"),
              "/opt/tenzo/extension");
    const auto manifest = nlohmann::json::parse(
        mv::testing::ReadFile(home / ".mozilla/native-messaging-hosts/tenzo_mail_addin.json"));
    EXPECT_EQ(manifest["name"], "tenzo_mail_addin");
    EXPECT_EQ(manifest["path"], "/opt/tenzo/bin/mvmailhost");
    EXPECT_EQ(manifest["type"], "stdio");
    // Thunderbird lets only the listed ids start the host, so this must equal the file name used
    // above.
    EXPECT_EQ(manifest["allowed_extensions"], nlohmann::json::array({"tenzo-mail-addin@tenzo.example"}));
    ASSERT_TRUE(UninstallMailExtension(home.path()));
    EXPECT_FALSE(fs::exists(home / ".thunderbird/p.default/extensions/tenzo-mail-addin@tenzo.example"));
    EXPECT_FALSE(fs::exists(home / ".mozilla/native-messaging-hosts/tenzo_mail_addin.json"));
    // Removing what is already gone counts as success, so uninstalling can be repeated.
    EXPECT_TRUE(UninstallMailExtension(home.path()));

    mv::testing::TempDir noProfile;
    EXPECT_FALSE(InstallMailExtension(noProfile.path(), "/x", "/y"));
    // A failed installation leaves no manifest behind, so the profile has to be found before
    // anything is written.
    EXPECT_FALSE(fs::exists(noProfile / ".mozilla"));
}

}  // namespace
}  // namespace mv::officeaddins::mail
