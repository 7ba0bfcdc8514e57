/*
 * Checks the start-page record's text form, the start page chosen for each record, and the
 * side-bar form with the preferences it stores. Records are written straight into the Netscape6
 * preference file under a profile named "default", and results are read back from the same files.
 * The checks in the last test build on one another: a later request shows or overwrites what an
 * earlier one stored.
 */
#include "webproxy/builtin/side_bar.h"

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"
#include "webproxy/builtin/builtin_answers.h"
#include "webproxy/prefs/proxy_pref_files.h"

namespace mv::webproxy {
namespace {

// "Current" names the profile, and the record is stored under that name; both are needed for a
// record to be found.
void SetRecord(const std::string& text) {
    Netscape6PrefFile().WriteString("Current", "default");
    Netscape6PrefFile().WriteString("default", text);
}

std::string Record() {
    std::string text;
    Netscape6PrefFile().ReadString("default", text);
    return text;
}

DWORD Number(ProxyPrefFile&& file, const char* name) {
    // A preset that no choice produces, so a value that was not stored cannot pass for a 0.
    DWORD value = 12345;
    file.ReadDWord(name, value);
    return value;
}

// The pages are in code page 932; this makes them comparable with the UTF-8 literals here.
std::string Utf8(const std::string& shiftJis) { return ToNarrow(ToWide(shiftJis, 932), CP_UTF8); }

TEST(SideBarTest, RecordsReadAndWritten) {
    // The address comes last and takes the rest of the text, so the semicolon inside it survives.
    const StartPageRecord record = ParseStartPageRecord("status=1;1;7;8;2;url=http://a/b;c=d");
    EXPECT_EQ(1, record.state);
    EXPECT_TRUE(record.flag);
    EXPECT_EQ(7, record.kept1);
    EXPECT_EQ(8, record.kept2);
    EXPECT_EQ(2, record.startPageKind);
    EXPECT_EQ("http://a/b;c=d", record.url);
    EXPECT_EQ("status=1;1;7;8;2;url=http://a/b;c=d", FormatStartPageRecord(record));
    const StartPageRecord broken = ParseStartPageRecord("nonsense");
    EXPECT_EQ(0, broken.state);
    // Text without the expected fields ends up whole in the address, and the numbers stay 0.
    EXPECT_EQ("nonsense", broken.url);
}

TEST(SideBarTest, TheStartPageFollowsTheRecord) {
    const std::string kSideBar = ResourcePageResponse("kSideBar");
    ASSERT_NE(std::string::npos, Utf8(kSideBar).find("テンゾ英和！の翻訳機能をNetscape 6で使えるように設定しますか？"));
    // Has to come before the first SetRecord, which creates the current profile.
    EXPECT_EQ(kSideBar, StartPageResponse());  // no current profile
    struct Case {
        const char* record;
        std::string answer;
    } cases[] = {
        {"status=1;0;0;0;1;url=", "HTTP/1.0 302 Moved Temporarily\r\nLocation: " + MakerHomePage() + "\r\n\r\n\r\n"},
        {"status=1;0;0;0;1;url=http://home.example/", "HTTP/1.0 302 Moved Temporarily\r\nLocation: http://home.example/\r\n\r\n\r\n"},
        {"status=1;0;0;0;0;url=", ResourcePageResponse("kSideBar1")},
        {"status=1;0;0;0;2;url=", ResourcePageResponse("kSideBar2")},
        {"status=1;0;0;0;7;url=", kSideBar},
        {"status=2;0;0;0;2;url=", ResourcePageResponse("kSideBar3")},
        {"status=2;0;0;0;0;url=", kSideBar},
        {"status=0;0;0;0;1;url=", kSideBar},
    };
    for (const Case& c : cases) {
        SetRecord(c.record);
        EXPECT_EQ(c.answer, StartPageResponse()) << c.record;
    }
    EXPECT_NE(std::string::npos, Utf8(ResourcePageResponse("kSideBar2")).find("「最後にアクセスしたページ」"));
}

TEST(SideBarTest, TheTabMarksTheRecordAndStoresTheChoices) {
    // State 0 with distinct other values, to show that only the state changes when the tab is
    // shown.
    SetRecord("status=0;1;3;4;2;url=http://x/");
    // There is no "?" in this path, so the form is shown and no choices are stored.
    const std::string first = SideBarPageResponse("/SideBar.htm");
    EXPECT_EQ("status=1;1;3;4;2;url=http://x/", Record());
    EXPECT_EQ(0u, first.find("HTTP/1.0 200 OK\r\nContent-Length: "));
    // Nothing stored yet: switched off, the box alone.
    EXPECT_EQ(std::string::npos, Utf8(first).find("name=\"mode\""));
    EXPECT_EQ(std::string::npos, Utf8(first).find("value=\"tenzo\" checked"));

    const std::string on = Utf8(SideBarPageResponse("/SideBar?type=tenzo&init=2&mode=2"));
    EXPECT_EQ(74u, Number(ServerPrefFile(), "InitialPageTranslation"));
    EXPECT_EQ(1u, Number(Netscape6PrefFile(), "UseProxy"));
    EXPECT_EQ(74u, Number(Netscape6PrefFile(), "CommandTranslation"));
    EXPECT_NE(std::string::npos, on.find("value=\"tenzo\" checked")) << on;
    EXPECT_NE(std::string::npos, on.find("name=\"mode\" value=\"2\" checked")) << on;
    EXPECT_NE(std::string::npos, on.find("name=\"init\" value=\"2\" checked")) << on;
    EXPECT_NE(std::string::npos, on.find("和文で翻訳結果を表示")) << on;
    // Shown again without a submission: the stored choices.
    EXPECT_NE(std::string::npos, Utf8(SideBarPageResponse("/SideBar.htm")).find("name=\"mode\" value=\"2\" checked"));

    // Without "type" the form counts as off: init=2 is overridden and stored as 69, while mode=1
    // is still stored as 66.
    SideBarPageResponse("/SideBar?init=2&mode=1");  // the box unticked
    EXPECT_EQ(69u, Number(ServerPrefFile(), "InitialPageTranslation"));
    EXPECT_EQ(0u, Number(Netscape6PrefFile(), "UseProxy"));
    EXPECT_EQ(66u, Number(Netscape6PrefFile(), "CommandTranslation"));

    // Mode 3 has no code, so 0 is stored and neither mode button is ticked in this answer.
    const std::string three = Utf8(SideBarPageResponse("/SideBar?type=tenzo&mode=3"));
    EXPECT_EQ(0u, Number(Netscape6PrefFile(), "CommandTranslation"));
    EXPECT_EQ(std::string::npos, three.find("name=\"mode\" value=\"1\" checked")) << three;
    EXPECT_EQ(std::string::npos, three.find("name=\"mode\" value=\"2\" checked")) << three;
    EXPECT_EQ("status=1;1;3;4;2;url=http://x/", Record());  // marked once only
}

}  // namespace
}  // namespace mv::webproxy
