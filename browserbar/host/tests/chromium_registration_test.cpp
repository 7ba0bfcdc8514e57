#include "browserbar/host/chromium_registration.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "browserbar/host/extension_origin.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::browserbar::host {
namespace {

namespace fs = std::filesystem;

class ChromiumRegistration : public ::testing::Test {
protected:
    ChromiumRegistration() {
        setenv("MEROVANCE_CHROMIUM_ROOT", root_.path().c_str(), 1);
        fs::create_directories(extension_);
        testing::WriteFile(extension_ / "manifest.json", "{}");
    }
    ~ChromiumRegistration() override { unsetenv("MEROVANCE_CHROMIUM_ROOT"); }

    std::vector<std::string> Entries(const fs::path& folder) {
        std::vector<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }

    testing::TempDir root_;
    testing::TempDir install_;
    fs::path extension_ = install_ / "extension";
    fs::path host_ = install_ / "bin/PiloBrowserBarHost";
};

TEST_F(ChromiumRegistration, TheVariableMovesBothFolders) {
    ChromiumFolders folders = SystemChromiumFolders();
    EXPECT_EQ(folders.extensions, root_.path() / "usr/share/chromium/extensions");
    EXPECT_EQ(folders.nativeHosts, root_.path() / "etc/chromium/native-messaging-hosts");
    unsetenv("MEROVANCE_CHROMIUM_ROOT");
    EXPECT_EQ(SystemChromiumFolders().extensions, "/usr/share/chromium/extensions");
    EXPECT_EQ(SystemChromiumFolders().nativeHosts, "/etc/chromium/native-messaging-hosts");
}

TEST_F(ChromiumRegistration, RegisteringTwiceLeavesOneLinkAndOneManifest) {
    ChromiumFolders folders = SystemChromiumFolders();
    ASSERT_TRUE(RegisterIntoChromium(folders, extension_, host_));
    ASSERT_TRUE(RegisterIntoChromium(folders, extension_, host_));
    EXPECT_EQ(Entries(folders.extensions), std::vector<std::string>{"PiloBrowserBar"});
    EXPECT_EQ(fs::read_symlink(folders.extensions / "PiloBrowserBar"), extension_);
    EXPECT_TRUE(fs::exists(folders.extensions / "PiloBrowserBar/manifest.json"));
    EXPECT_EQ(Entries(folders.nativeHosts), std::vector<std::string>{std::string(kHostName) + ".json"});

    Json::Value manifest;
    std::string errors;
    std::string text = testing::ReadFile(folders.nativeHosts / (std::string(kHostName) + ".json"));
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &manifest, &errors)) << errors;
    EXPECT_EQ(manifest["name"].asString(), kHostName);
    EXPECT_EQ(manifest["path"].asString(), host_.string());
    EXPECT_EQ(manifest["type"].asString(), "stdio");
    ASSERT_EQ(manifest["allowed_origins"].size(), 1u);
    EXPECT_EQ(manifest["allowed_origins"][0].asString(), kExtensionOrigin);
}

TEST_F(ChromiumRegistration, UnregisteringRemovesBothAndKeepsOthers) {
    ChromiumFolders folders = SystemChromiumFolders();
    ASSERT_TRUE(RegisterIntoChromium(folders, extension_, host_));
    testing::WriteFile(folders.nativeHosts / "other.host.json", "{}");
    fs::create_directories(folders.extensions / "OtherExtension");
    ASSERT_TRUE(UnregisterFromChromium(folders));
    EXPECT_EQ(Entries(folders.extensions), std::vector<std::string>{"OtherExtension"});
    EXPECT_EQ(Entries(folders.nativeHosts), std::vector<std::string>{"other.host.json"});
    // The extension itself stays where it was installed.
    EXPECT_TRUE(fs::exists(extension_ / "manifest.json"));
    EXPECT_TRUE(UnregisterFromChromium(folders));
}

TEST_F(ChromiumRegistration, RefusesRelativePathsAndAForeignFolder) {
    ChromiumFolders folders = SystemChromiumFolders();
    EXPECT_FALSE(RegisterIntoChromium(folders, "extension", host_));
    EXPECT_FALSE(RegisterIntoChromium(folders, extension_, "PiloBrowserBarHost"));
    fs::create_directories(folders.extensions / "PiloBrowserBar");
    EXPECT_FALSE(RegisterIntoChromium(folders, extension_, host_));
    ASSERT_TRUE(UnregisterFromChromium(folders));
    EXPECT_TRUE(fs::is_directory(folders.extensions / "PiloBrowserBar"));
}

TEST_F(ChromiumRegistration, TheHostProgramRegistersAndUnregisters) {
    ChromiumFolders folders = SystemChromiumFolders();
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"/RegServer"}), 0);
    EXPECT_TRUE(fs::exists(folders.extensions / "PiloBrowserBar/manifest.json"));
    std::string manifest = testing::ReadFile(folders.nativeHosts / (std::string(kHostName) + ".json"));
    EXPECT_NE(manifest.find(fs::canonical(testing::BuiltFile("PiloBrowserBarHost")).string()), std::string::npos);
    ASSERT_EQ(testing::RunBuiltProgram("PiloBrowserBarHost", {"-UnregServer"}), 0);
    EXPECT_TRUE(Entries(folders.extensions).empty());
    EXPECT_TRUE(Entries(folders.nativeHosts).empty());
}

}  // namespace
}  // namespace mv::browserbar::host
