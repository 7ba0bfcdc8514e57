/*
 * These tests drive the mail host with JSON requests and check the JSON it answers, either as
 * framed messages through its serving loop or directly through Handle. An echoing translation
 * window takes the engine's place, and the panel tests also put recording COM objects, a
 * foreground hook and a help opener under the shared add-in modules. Consent to the menu entries
 * is played by a callback handed to the host. Some state outlives a single host: the echo window's
 * last mode, the stored add-in settings and a registry value, so the order of steps within a test
 * matters. The last two tests check the framing and binary string helpers on their own.
 */
#include "officeaddins/mail/mail_host.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>

#include "examples/applet/help_files.h"
#include "officeaddins/common/addin_help.h"
#include "officeaddins/common/panel_command.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/recording_dispatch.h"
#include "officeaddins/mail/addin_settings.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"
#include "officeaddins/mail/native_messaging.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::mail {
namespace {

using nlohmann::json;

// Succeeds at every step and marks the text with a prefix, so a test can follow a click to its end
// without a translation engine.
class EchoWindow : public TransWindow {
public:
    bool CreateTransWindow(int) override { return true; }
    bool ShowTransWindow(std::string_view, long) override { return true; }
    void SetTransOutputMode(int mode) override { lastMode = mode; }
    long TranslateByTransWindow(std::string_view text, std::string& translated) override {
        translated = "訳:" + std::string(text);
        return 1;
    }
    void StopTransWindow() override {}
    void ReleaseTransWindow() override {}
    // Static because the host makes the window itself through the factory and a test never holds
    // the instance. The value survives from one test to the next.
    static inline int lastMode = 0;
};

// Kept small so that a test can exceed it cheaply: a message of 4097 bytes is already refused.
constexpr std::uint32_t kTestLimit = 4096;

// Leaves the consent callback and the add-in identity to the host's defaults; tests that depend on
// either build their own host.
MailHost EchoHost() {
    return MailHost([] { return std::make_unique<EchoWindow>(); }, kTestLimit);
}

// Puts the length in front of the message with the production writer, so framed requests can
// simply be joined into one input stream.
std::string Framed(const std::string& message) {
    std::ostringstream out;
    WriteNativeMessage(out, message);
    return out.str();
}

// Every answer the host writes for this input.
std::vector<json> Serve(MailHost& host, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    // The end of the input string plays the extension closing the pipe, which has to end the loop
    // with exit code 0.
    EXPECT_EQ(host.Serve(in, out), 0);
    std::istringstream answers(out.str());
    std::vector<json> parsed;
    // Reading stops at the first result that is not a whole message, so a damaged frame shows up
    // as missing answers; callers therefore check the count first.
    std::string message;
    while (ReadNativeMessage(answers, message) == ReadResult::Message) parsed.push_back(json::parse(message));
    return parsed;
}

TEST(MailHost, ServesTheTableAndTheEntriesToCreateAndRemove) {
    MailHost host = EchoHost();
    const auto answers = Serve(host, Framed(R"({"id":1,"cmd":"table"})") +
                                         Framed(R"({"id":2,"cmd":"entries","present":["V4_eTQTrans","eEWExm","x"]})"));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["id"], 1);
    EXPECT_EQ(answers[0]["toolbar"], "テンゾ英和！ルリズ翻訳");
    ASSERT_EQ(answers[0]["rows"].size(), 24u);
    EXPECT_EQ(answers[0]["rows"][0]["type"], "dropdown");
    EXPECT_EQ(answers[0]["rows"][13]["key"], "V4_iTQTrans");
    EXPECT_EQ(answers[0]["rows"][13]["place"], "display");
    EXPECT_EQ(answers[0]["oldKeys"].size(), 22u);
    EXPECT_EQ(answers[0]["failureMessage"], "翻訳に失敗しました。");
    // One of the 24 rows is already present, which leaves 23 to create. The other two present keys
    // match no current row and come back for removal in the order they were sent.
    EXPECT_EQ(answers[1]["create"].size(), 23u);
    EXPECT_EQ(answers[1]["remove"], json::array({"eEWExm", "x"}));
}

TEST(MailHost, AClickOnTheListTranslatesTheMailsIntoCopies) {
    MailHost host = EchoHost();
    // A Latin-1 byte in the raw mail travels as one character of the binary string.
    const std::string raw = "Subject: Caf\xe9\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\ngood morning\r\n";
    json request = {{"id", 5},
                    {"cmd", "click"},
                    {"key", "V4_eTQTrans"},
                    {"outputMode", "訳のみ"},
                    {"messages", {{{"id", "m1"}, {"subject", "Café"}, {"raw", BytesToBinaryString(raw)}}}}};
    const json answer = json::parse(host.Handle(request.dump()));
    ASSERT_TRUE(answer["ok"]) << answer;
    ASSERT_EQ(answer["actions"].size(), 1u);
    EXPECT_EQ(answer["actions"][0]["kind"], "import");
    EXPECT_EQ(answer["actions"][0]["source"], "m1");
    // The copy travels as a binary string as well; turning it back gives the mail's real bytes.
    const std::string copy = BinaryStringToBytes(answer["actions"][0]["copy"].get<std::string>());
    // The marker goes in front of the subject while the byte E9 stays as it was. Had the header
    // been re-encoded as UTF-8, two bytes, C3 A9, would stand there and the comparison would fail.
    EXPECT_TRUE(copy.starts_with("Subject: [J]Caf\xe9\r\n")) << copy;
    EXPECT_EQ(EchoWindow::lastMode, 2);
}

// The panel, settings and help rows through the add-ins' shared modules,
// with a recording button utility and panel component.
class MailHostPanelTest : public ::testing::Test {
protected:
    // COM has to be up before the recorders are made and registered. The utility's prepared
    // answers lead the host from the button utility to the panel component: it names Test.Panel,
    // which is registered just before, and gives option 3, which the tests expect back as the
    // first argument of Command.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        SetForegroundHook([](std::int32_t) {});
        utility = MakeComObject<testing::RecordingDispatch>();
        component = MakeComObject<testing::RecordingDispatch>();
        registrations_.push_back(std::make_unique<testing::ProgIdRegistration>(kButtonUtility, utility));
        registrations_.push_back(std::make_unique<testing::ProgIdRegistration>(u"Test.Panel", component));
        utility->Returns(u"GetBottunProgID", Variant(u"Test.Panel"));
        utility->Returns(u"GetBottunOption", Variant(LONG{3}));
        // The lambda holds the fixture's address, so TearDown has to take it out again before the
        // fixture is gone.
        applet::SetHelpOpener([this](HWND, const std::string& path, UINT) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override {
        applet::SetHelpOpener(nullptr);
        SetForegroundHook(nullptr);
        // The registrations go while COM is still running on this thread, so this has to stay
        // ahead of CoUninitialize.
        registrations_.clear();
        CoUninitialize();
    }
    // Builds a new host for each click, with consent granted, so only the fixture's recorders
    // carry anything over from one click to the next.
    json Click(const std::string& key, const json& messages, const std::string& selection = "",
               AddinHost build = AddinHost::Outlook2000) {
        MailHost host([] { return std::make_unique<EchoWindow>(); }, kTestLimit, [](bool) { return true; },
                      IdentityOf(build));
        const json request = {{"id", 8}, {"cmd", "click"}, {"key", key}, {"messages", messages}, {"selection", selection}};
        return json::parse(host.Handle(request.dump()));
    }

    testing::AddinLogFolder folder_;
    ComPtr<testing::RecordingDispatch> utility;
    ComPtr<testing::RecordingDispatch> component;
    std::vector<std::string> opened;

private:
    std::vector<std::unique_ptr<testing::ProgIdRegistration>> registrations_;
};

// The raw mail ends its body with a line break, yet the panel tests expect the text without it:
// the body "the body" is sent as "the body\r\n" and has to reach the component as "the body".
json OneMail(const std::string& id, const std::string& body) {
    return {{"id", id}, {"subject", "s"}, {"raw", "Subject: s\r\n\r\n" + body + "\r\n"}};
}

TEST_F(MailHostPanelTest, PanelRowsAskTheUtilityForTheirNumberInOutlookAndHandOnTheirPlacesText) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* key;
        json messages;
        const char* selection;
        int number;
        const char* text;
    };
    // In these rows the number asked for is the one in the key, except that 70 asks for 80. The
    // V4_e rows hand on the body of a single mail and nothing when two are selected. The V4_i rows
    // hand on the selected text, and nothing without a selection even though the mail has a body.
    const Case cases[] = {
        {"V4_ePanelCommand70", json::array({OneMail("m", "the body")}), "", 80, "the body"},
        {"V4_ePanelCommand10", json::array({OneMail("m", "a"), OneMail("n", "b")}), "", 10, ""},
        {"V4_iPanelCommand70", json::array({OneMail("m", "the whole body")}), "picked", 80, "picked"},
        {"V4_iPanelCommand60", json::array({OneMail("m", "the body")}), "", 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The recorders are shared by all cases, so calls left from the previous row would spoil
        // the exact comparison below.
        utility->calls.clear();
        component->calls.clear();
        const json answer = Click(c.key, c.messages, c.selection);
        EXPECT_EQ(answer["actions"], json::array()) << answer;
        // Matches the recorder's text form of a call; the first case gives GetBottunProgID(80,
        // "Outlook").
        const std::string asked = "(" + std::to_string(c.number) + ", \"Outlook\")";
        EXPECT_EQ(utility->calls, (Calls{"GetBottunProgID" + asked, "GetBottunOption" + asked}));
        EXPECT_EQ(component->calls, (Calls{"Command(3, \"" + std::string(c.text) + "\")", "GetHwnd()"}));
    }
}

TEST_F(MailHostPanelTest, WhatTheModulesTellTheUserComesBackAsMessages) {
    // Replaces the answer prepared in SetUp, so this click ends in a message to the user and the
    // component is never called.
    utility->Returns(u"GetBottunProgID", Variant(u""));
    const json answer = Click("V4_ePanelCommand20", json::array({OneMail("m", "the body")}));
    EXPECT_EQ(answer["actions"],
              json::array({{{"kind", "message"}, {"text", "読むコマンドを実行するコンポーネントはインストールされていません。"}}}));
    EXPECT_TRUE(component->calls.empty());
    // The add-ins' log keeps it too.
    EXPECT_NE(folder_.Log().find("読むコマンドを実行する"), std::string::npos);
}

TEST_F(MailHostPanelTest, TheSettingsRowOpensTheUtilityForOutlookAndTheHelpRowTheHelpFile) {
    using Calls = std::vector<std::string>;
    EXPECT_EQ(Click("V4_iPanelCommandPref", json::array())["actions"], json::array());
    // The settings row talks to the button utility itself, with command 0, and needs no mail.
    EXPECT_EQ(utility->calls, (Calls{"Show()", "Command(0, \"Outlook\")", "GetHwnd()"}));

    // No folder recorded: the user is told there is no help file.
    EXPECT_EQ(Click("V4_eTXAddinHelp", json::array())["actions"],
              json::array({{{"kind", "message"}, {"text", applet::kHelpFileNotFound}}}));
    EXPECT_TRUE(opened.empty());
    mv::testing::TempDir addins;
    mv::testing::WriteFile(addins / "PiloTXOutlookAddin.hlp", "help");
    const std::string folder = addins.path().string();
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFileInformationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The size of a REG_SZ value counts the terminating null, hence the one byte more than the
    // string's length.
    RegSetValueExA(key, kAddinFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    Click("V4_eTXAddinHelp", json::array());
    Click("V4_iTXAddinHelp", json::array(), "", AddinHost::Outlook2002);
    const std::string file = (addins / "PiloTXOutlookAddin.hlp").string();
    // Both help rows, under two different add-in identities, open the same file from the recorded
    // folder.
    EXPECT_EQ(opened, (std::vector<std::string>{file, file}));
    // The folder goes with the test: so does its record.
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFileInformationKey, 0, KEY_ALL_ACCESS, &key);
    // The check for a missing help file above relies on this value being absent, so one left
    // behind would break a later run against the same registry.
    RegDeleteValueA(key, kAddinFolderValue);
    RegCloseKey(key);
}

TEST(MailHost, AChangedConsentIsToldOnceAndOnlyAfterTheEntriesWereAskedFor) {
    bool consent = true;
    std::vector<bool> asked;
    // The callback reads the captured variable at each call, so flipping it plays the user loading
    // or unloading the add-in.
    MailHost host([] { return std::make_unique<EchoWindow>(); }, kTestLimit, [&](bool mailTab) {
        asked.push_back(mailTab);
        return consent;
    });
    // Collects what one notification writes; an empty list means the host had nothing to tell.
    auto events = [&host] {
        std::ostringstream out;
        host.ConsentMayHaveChanged(out);
        std::istringstream in(out.str());
        std::vector<json> told;
        std::string message;
        while (ReadNativeMessage(in, message) == ReadResult::Message) told.push_back(json::parse(message));
        return told;
    };
    consent = false;
    EXPECT_TRUE(events().empty());  // the extension has not asked yet
    consent = true;
    // This answer sets the state the extension knows, connected, against which later changes are
    // measured. The next notification is silent because nothing differs from it.
    host.Handle(R"({"id":1,"cmd":"entries","present":[],"mailTab":false})");
    EXPECT_TRUE(events().empty());
    consent = false;  // unloaded by the user
    EXPECT_EQ(events(), (std::vector<json>{{{"event", "connection"}, {"connected", false}}}));
    EXPECT_TRUE(events().empty());
    consent = true;  // loaded again
    EXPECT_EQ(events(), (std::vector<json>{{{"event", "connection"}, {"connected", true}}}));
    // Asked again as the extension last said: no mail tab.
    EXPECT_EQ(asked, (std::vector<bool>{false, false, false, false, false}));
}

TEST(MailHost, WithoutTheRegistrationsConsentNoEntryIsMadeAndThosePresentGo) {
    MailHost host([] { return std::make_unique<EchoWindow>(); }, kTestLimit, [](bool) { return false; });
    const json answer = json::parse(host.Handle(R"({"id":2,"cmd":"entries","present":["V4_eTQTrans","x"]})"));
    EXPECT_EQ(answer["create"], json::array());
    // V4_eTQTrans is a valid row and would stay if consent were given; without it, every key
    // reported as present is sent back for removal.
    EXPECT_EQ(answer["remove"], json::array({"V4_eTQTrans", "x"}));
}

TEST(MailHost, AFailureTheExtensionMetIsToldInTheErrorBoxWithTheAddinsTitle) {
    MailHost host([] { return std::make_unique<EchoWindow>(); }, kTestLimit, [](bool) { return true; },
                  IdentityOf(AddinHost::Outlook2000));
    const json answer = json::parse(host.Handle(
        R"({"id":3,"cmd":"report","place":"CreatePushButton","number":0,"description":"duplicate id"})"));
    EXPECT_EQ(answer["id"], 3);
    // The box text is put together from the identity's title and the request's place, number and
    // description, each on its own line.
    EXPECT_EQ(answer["text"],
              "An error occurred in the COM add-in named 'テンゾ英和！ for Outlook'.\r\nCreatePushButton\r\nError #:0\r\n"
              "duplicate id");
}

TEST(MailHost, TheConnectionCheckHearsWhetherAMailTabIsOpen) {
    // A request that leaves out mailTab counts as one with a mail tab open.
    struct Case {
        const char* request;
        bool told;
    } cases[] = {{R"({"id":1,"cmd":"entries","present":[],"mailTab":false})", false},
                 {R"({"id":1,"cmd":"entries","present":[],"mailTab":true})", true},
                 {R"({"id":1,"cmd":"entries","present":[]})", true}};
    for (const Case& c : cases) {
        // Starts empty so that a callback that was never called differs from one that was told
        // false.
        std::optional<bool> told;
        MailHost host([] { return std::make_unique<EchoWindow>(); }, kTestLimit, [&](bool mailTab) {
            told = mailTab;
            // Consent follows the flag, so the number of entries shows that the host obeys the
            // callback's answer: all 24 rows or none.
            return mailTab;
        });
        const json answer = json::parse(host.Handle(c.request));
        EXPECT_EQ(told, c.told) << c.request;
        EXPECT_EQ(answer["create"].size(), c.told ? 24u : 0u) << c.request;
    }
}

TEST(MailHost, TheOutputModeIsStoredAndFollowedByClicksThatNameNone) {
    MailHost host = EchoHost();
    auto outputMode = [&host](const std::string& request) { return json::parse(host.Handle(request)); };
    // Expects the default, so it needs a settings store in which no other mode has been saved.
    EXPECT_EQ(outputMode(R"({"id":1,"cmd":"outputMode"})")["outputMode"], "対訳");
    // The first build's stored text of a first start reads as bilingual.
    ASSERT_TRUE(SaveAddinSetting("PiloTXOutlookAddIn", "TXSetting", "OutputMode", "##"));
    EXPECT_EQ(outputMode(R"({"id":2,"cmd":"outputMode"})")["outputMode"], "対訳");
    EXPECT_EQ(outputMode(R"({"id":3,"cmd":"outputMode","set":"訳のみ"})")["outputMode"], "訳のみ");
    EXPECT_EQ(GetAddinSetting("PiloTXOutlookAddIn", "TXSetting", "OutputMode", ""), "訳のみ");
    // A value that is not a known mode is refused and must not reach the store; the next check
    // would show it.
    EXPECT_FALSE(outputMode(R"({"id":4,"cmd":"outputMode","set":"<b>"})")["ok"]);
    // A new host gives the mode set through the first one, so it lives in the settings and not in
    // the object. Comparing whole strings works because the JSON library keeps object keys sorted.
    EXPECT_EQ(EchoHost().Handle(R"({"id":5,"cmd":"outputMode"})"),
              json({{"id", 5}, {"ok", true}, {"outputMode", "訳のみ"}}).dump());

    const json click = {{"id", 6},
                        {"cmd", "click"},
                        {"key", "V4_iTQTrans"},
                        {"selection", "hello"},
                        {"messages", {{{"id", "m"}, {"subject", "s"}, {"raw", "Subject: s\r\n\r\nhello\r\n"}}}}};
    // An earlier test may have left 2 here, and the check below would then pass even if the click
    // set no mode.
    EchoWindow::lastMode = 0;
    ASSERT_TRUE(json::parse(host.Handle(click.dump()))["ok"]);
    EXPECT_EQ(EchoWindow::lastMode, 2);
}

TEST(MailHost, ADisplayedInvitationGetsNoCommands) {
    MailHost host = EchoHost();
    // The news or feed flag alone does not turn the commands off; a calendar part with method
    // REQUEST inside the mail does.
    struct Case {
        const char* raw;
        bool newsOrFeed;
        bool enabled;
    } cases[] = {
        {"Subject: a\r\n\r\nhello\r\n", false, true},
        {"Subject: a\r\n\r\nhello\r\n", true, true},
        {"Subject: a\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
         "come\r\n--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\n--b--\r\n",
         false, false},
    };
    for (const Case& c : cases) {
        const json request = {{"id", 1},
                              {"cmd", "display"},
                              {"message", {{"id", "m"}, {"raw", c.raw}, {"newsOrFeed", c.newsOrFeed}}}};
        EXPECT_EQ(json::parse(host.Handle(request.dump()))["enabled"], c.enabled) << c.raw;
    }
}

TEST(MailHost, BadRequestsAreAnsweredWithAFailureAndServingGoesOn) {
    MailHost host = EchoHost();
    // Built by hand as a four-byte length of 4097 and a body of that size. The host has to skip
    // the whole body: if it stopped after the length, the next four spaces would be read as a
    // length of 0x20202020 and the following request would be lost.
    std::string tooLarge(4, '\0');
    const std::uint32_t length = kTestLimit + 1;
    std::memcpy(tooLarge.data(), &length, 4);
    tooLarge += std::string(length, ' ');
    const auto answers = Serve(host, Framed("not json") + Framed(R"({"id":3,"cmd":"click","key":"nope"})") +
                                         Framed(R"({"id":4,"cmd":"click","key":7})") + tooLarge +
                                         Framed(R"({"id":6,"cmd":"table"})"));
    ASSERT_EQ(answers.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(answers[i]["ok"]) << answers[i];
    EXPECT_EQ(answers[3]["error"], "message too large");
    // An answer to the last request proves that the stream was still in step after the four
    // failures.
    EXPECT_EQ(answers[4]["id"], 6);
    EXPECT_TRUE(answers[4]["ok"]);
}

TEST(NativeMessaging, LargeAnswersTravelInPiecesCutBetweenCharacters) {
    // Each of these characters takes three bytes in UTF-8, so a cut made by byte count alone could
    // fall inside one.
    std::string text;
    while (text.size() < 3 * 1024 * 1024) text += "日本語のテキスト";
    const std::string answer = json({{"id", 9}, {"ok", true}, {"text", text}}).dump();
    const auto pieces = FrameAnswer(answer, 9);
    ASSERT_GT(pieces.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].size(), kMaxOutgoingMessage);
        const json piece = json::parse(pieces[i]);  // throws on a cut inside a character
        EXPECT_EQ(piece["id"], 9);
        EXPECT_EQ(piece["chunk"], i);
        EXPECT_EQ(piece["chunks"], pieces.size());
        // A part is a stretch of the answer's JSON text and need not parse by itself; only the
        // parts joined in order give the answer back.
        joined += piece["part"].get<std::string>();
    }
    EXPECT_EQ(joined, answer);
    // An answer that fits in one message goes out unchanged, without the chunk fields.
    EXPECT_EQ(FrameAnswer("{}", 1), std::vector<std::string>{"{}"});
}

TEST(NativeMessaging, BinaryStringsCarryEveryByte) {
    std::string bytes;
    // Covers the zero byte and the values above 127, which plain text handling would be the first
    // to damage.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(BinaryStringToBytes(BytesToBinaryString(bytes)), bytes);
    // 日 is U+65E5, beyond the range of a byte, so it becomes a single question mark and not one
    // for each of its UTF-8 bytes.
    EXPECT_EQ(BinaryStringToBytes("a日b"), "a?b");
}

}  // namespace
}  // namespace mv::officeaddins::mail
