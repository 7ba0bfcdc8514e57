// The bar as Chromium runs it: PiloBrowserBarHost fed the page's frames,
// with the real helper and PiloEngine in its own process; the page-information
// server is a double served from this process.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "browserbar/host/extension_origin.h"
#include "browserbar/host/native_frame.h"
#include "browserbar/host/tests/host_process.h"
#include "browserbar/tests/road_doubles.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"
#include "testsupport/built_programs.h"

namespace mv::browserbar {
namespace {

using host::kExtensionOrigin;
using host::hosttest::Frame;
using host::hosttest::HostProcess;
using namespace std::chrono_literals;

// What the page received, message by message.
struct PageLog {
    // In order of arrival. Tests clear this list between steps, so the functions below see only
    // what came since the last clearing.
    std::vector<Json::Value> messages;

    // Calls of the page function so far.
    int Calls(const std::string& function) const {
        int count = 0;
        // The comparison yields 0 or 1 and is added up; messages of another kind count as 0
        // whatever their other members hold.
        for (const auto& message : messages) count += message["kind"] == "call" && message["function"] == function;
        return count;
    }
    // The result area as the page shows it: parts joined, cleared by ClearTranslatedHTML.
    std::string Result() const {
        std::string result;
        // The log is replayed from its start on each call, so a clearing message discards the
        // parts before it and keeps those after it.
        for (const auto& message : messages) {
            if (message["kind"] == "call" && message["function"] == "ClearTranslatedHTML") result.clear();
            if (message["kind"] == "add") result += message["part"].asString();
        }
        return result;
    }
    // The result's text without its markup.
    std::string Text() const {
        std::string text;
        bool inTag = false;
        for (char c : Result()) {
            // Dropping everything between the angle brackets works because the bar escapes those
            // characters in its texts. A word inside a label joins its neighbours again, while
            // character references such as &lt; stay as they are written.
            if (c == '<' || c == '>') {
                inTag = c == '<';
            } else if (!inTag) {
                text += c;
            }
        }
        return text;
    }
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // The search goes on behind each hit, so hits do not overlap. The text searched for must not
    // be empty, or the search would stay at the same place.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Each test starts its own host process and talks to it in frames. The fixture holds what the
// tests share: the registered classes, the server double that the host calls back into, and the
// log that ReadUntil fills and the expectations read.
class HostBandProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Calls from the host reach the server double on the apartment's own threads.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // The classes are registered before a test starts its host, because the host process finds
        // them through their registration.
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloEngine", {"/RegServer"}));
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTenzoEngineLocator.so")}));
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile("libTenzoHelper.so")}));
        ASSERT_TRUE(host::hosttest::RegisterBarLibrary());
        // Registered as a local server so that the host, which is another process, can reach the
        // object living in this one.
        serverRegistration = std::make_unique<testing::RegisteredObject>(
            "TenzoInfoStore.IEInfoServer", "{7B2E0C53-2B7D-4E8F-9C3A-5D4B6E7F8A91}", server.As<IUnknown>().Get(),
            CLSCTX_LOCAL_SERVER);
    }
    void TearDown() override {
        // The registration has to be withdrawn while COM is still initialized on this thread.
        serverRegistration.reset();
        CoUninitialize();
    }

    // Reads what the host sends until `done` holds for the log; false when
    // the port ends or nothing comes for `limit`.
    template <class Done>
    bool ReadUntil(HostProcess& host, Done done, std::chrono::milliseconds limit = 60s) {
        // The condition is tested before the first read, so a log that already meets it reads
        // nothing. The limit applies to each single read and starts anew with every message.
        // Whatever was read stays in the log when the result is false, so a wait that is expected
        // to fail also collects late messages.
        while (!done(log)) {
            const std::string text = host.Read(limit);
            // An empty text stands both for the end of the port and for a limit that ran out.
            if (text.empty()) return false;
            EXPECT_LE(text.size(), host::kMaxOutgoingFrame);
            Json::Value message;
            EXPECT_TRUE(host::ParseMessage(text, message)) << text;
            log.messages.push_back(message);
        }
        return true;
    }
    bool ReadUntilRunEnds(HostProcess& host, int runs = 1) {
        // The page is told to hide the stop button when a run ends, so these calls count finished
        // runs since the log was last cleared.
        return ReadUntil(host, [runs](const PageLog& page) { return page.Calls("InvisibleStop") >= runs; });
    }

    static std::string Open(const char* bar) {
        // The window number 5 is the one that the tests later expect in calls to the server
        // double.
        return Frame(std::string(R"({"kind":"open","window":5,"bar":")") + bar + "\"}");
    }
    static std::string Show(const std::string& framesJson) {
        // The frames are inserted as raw JSON, so the argument must be a complete array.
        return Frame(R"({"kind":"show","frames":)" + framesJson + "}");
    }

    ComPtr<testing::FakeInfoServer> server = MakeComObject<testing::FakeInfoServer>();
    std::unique_ptr<testing::RegisteredObject> serverRegistration;
    PageLog log;
};

TEST_F(HostBandProcessTest, ShowTranslatesTheChosenFramesSelection) {
    // Chromium passes the calling extension's origin to a native messaging host as an argument,
    // and the test does the same.
    HostProcess host{std::string(kExtensionOrigin)};
    host.Write(Open("vertical"));
    // The top frame has no text and the first child an empty one, so the nested frame [0,0] is the
    // first with a selection. The text of frame [1] must not appear.
    host.Write(Show(R"([{"path":[],"text":null},{"path":[0],"text":""},)"
                    R"({"path":[0,0],"text":"I have a book. The dog runs fast."},{"path":[1],"text":"Cats sleep."}])"));
    ASSERT_TRUE(ReadUntilRunEnds(host)) << log.Result();

    EXPECT_EQ(log.messages.front()["kind"], "opened");
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("I have a book.")) << text;
    EXPECT_NE(std::string::npos, text.find("The dog runs fast.")) << text;
    EXPECT_EQ(std::string::npos, text.find("Cats")) << text;
    // Interlinear: a source row and a target row per sentence.
    EXPECT_EQ(4u, Count(log.Result(), "<tr id='S")) << log.Result();
    // No "Zoom" yet: the first translation applies 12.
    Json::Value pointSet(Json::objectValue);
    // The comparison covers the whole message, so a call with another argument or an additional
    // member would not be counted.
    pointSet["kind"] = "call";
    pointSet["function"] = "pointSet";
    pointSet["argument"] = 12;
    EXPECT_EQ(1, std::count(log.messages.begin(), log.messages.end(), pointSet));
    EXPECT_EQ(1, log.Calls("EnableSideBySide"));
    // The server was asked about the page's window.
    ASSERT_FALSE(server->windows.empty());
    for (long window : server->windows) EXPECT_EQ(5, window);
}

TEST_F(HostBandProcessTest, TwoShowsInOneWriteMakeOneRunOfTheSecond) {
    HostProcess host{std::string(kExtensionOrigin)};
    // The second comes as a context-menu entry's command: its object finds the browser through the page's window.
    host.Write(Open("horizontal") + Show(R"([{"path":[],"text":"Cats sleep."}])") +
               Frame(R"({"kind":"show","road":"menu","frames":[{"path":[],"text":"I have a book."}]})"));
    ASSERT_TRUE(ReadUntilRunEnds(host)) << log.Result();
    // No second run follows.
    EXPECT_FALSE(ReadUntil(host, [](const PageLog& page) { return page.Calls("VisibleStop") > 1; }, 1500ms));
    // The wait before this line kept reading until 1.5 seconds passed in silence, so the count
    // includes a run that started late.
    EXPECT_EQ(1, log.Calls("VisibleStop"));
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("I have a book.")) << text;
    EXPECT_EQ(std::string::npos, text.find("Cats")) << text;
}

TEST_F(HostBandProcessTest, DropsAndUnscriptableTabs) {
    HostProcess host{std::string(kExtensionOrigin)};
    host.Write(Open("horizontal") + Frame(R"({"kind":"drop","text":"The dog runs fast."})"));
    ASSERT_TRUE(ReadUntilRunEnds(host)) << log.Result();
    EXPECT_NE(std::string::npos, log.Text().find("The dog runs fast.")) << log.Text();
    // Side by side: one row per sentence.
    EXPECT_EQ(1u, Count(log.Result(), "<tr id='S")) << log.Result();

    // A tab the extension may not script reports no frames: the result is
    // cleared and nothing is translated.
    const int clears = log.Calls("ClearTranslatedHTML");
    // The clearings were counted before this write, so the wait below is met by a new one and not
    // by those of the first run.
    host.Write(Frame(R"({"kind":"show"})"));
    ASSERT_TRUE(ReadUntil(host, [clears](const PageLog& page) { return page.Calls("ClearTranslatedHTML") > clears; }));
    EXPECT_FALSE(ReadUntil(host, [](const PageLog& page) { return page.Calls("VisibleStop") > 1; }, 1500ms));
    // The clearing removed the rows of the dropped text, and nothing was added after it.
    EXPECT_EQ("", log.Result());
}

// Declared here for the test of the right-click menu; the definition stands further down, beside
// the tests of long texts.
std::string SelectionFrames(int sentences);

// The registry's "Zoom" of a bar, or -1.
long Zoom(const char16_t* key) {
    HKEY opened = nullptr;
    // A missing key and a missing value both give -1, so a bar that was never sized can be
    // compared before and after a test.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return -1;
    DWORD value = 0, type = 0, bytes = sizeof value;
    const bool read = RegQueryValueExW(opened, u"Zoom", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) ==
                      ERROR_SUCCESS;
    RegCloseKey(opened);
    return read ? static_cast<long>(value) : -1;
}

// The click names no row and no label, so it concerns the page and not a word. The states of the
// editing commands are those that the page reports for itself.
constexpr char kRightClick[] =
    R"({"kind":"rightClick","x":40,"y":30,"selection":"","cut":"unsupported","copy":"disabled",)"
    R"("paste":"enabled","print":"enabled","printPreview":"enabled","clipboard":"unreadable"})";

TEST_F(HostBandProcessTest, RightClickMenuSizesAndPrint) {
    // Taken before the host starts, to show at the end of the size check that the vertical bar
    // left the horizontal bar's size alone.
    const long horizontalZoom = Zoom(u"Software\\Merovance\\TenzoIEAddin\\HBar");
    HostProcess host{std::string(kExtensionOrigin)};
    // Before any run: nothing.
    host.Write(Open("vertical") + Frame(kRightClick));
    // The one message awaited here is the answer to opening; the silence after it shows that the
    // click had no effect.
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return !page.messages.empty(); }));
    EXPECT_EQ("", host.Read(500ms));

    host.Write(Frame(R"({"kind":"drop","text":"I have a book."})"));
    ASSERT_TRUE(ReadUntilRunEnds(host));
    // The first translation also stores the size it applied, under the key of the bar that was
    // opened.
    EXPECT_EQ(12, Zoom(u"Software\\Merovance\\TenzoIEAddin\\VBar"));

    log.messages.clear();
    host.Write(Frame(kRightClick));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return !page.messages.empty(); }));
    // The coordinates must come back unchanged, since the page uses them to place the menu.
    const Json::Value& menu = log.messages.back();
    ASSERT_EQ("menu", menu["kind"].asString());
    EXPECT_EQ(40, menu["x"].asInt());
    EXPECT_EQ(30, menu["y"].asInt());
    // Without cut and paste, copy grayed.
    ASSERT_LE(1u, menu["items"].size());
    EXPECT_EQ(32768, menu["items"][0]["command"].asInt());
    EXPECT_TRUE(menu["items"][0]["grayed"].asBool());
    // The click reported paste as enabled, and it must still be absent. An item without a command
    // would read as 0 and pass.
    for (const auto& item : menu["items"]) {
        EXPECT_NE(32770, item["command"].asInt());
        EXPECT_NE(32769, item["command"].asInt());
    }

    // Size 14 in the vertical bar, twice: the second sends nothing.
    log.messages.clear();
    host.Write(Frame(R"({"kind":"command","command":112})"));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return !page.messages.empty(); }));
    EXPECT_EQ("pointSet", log.messages[0]["function"].asString());
    EXPECT_EQ(14, log.messages[0]["argument"].asInt());
    // Size 14 is already set, so neither a call nor any other message may follow.
    host.Write(Frame(R"({"kind":"command","command":112})"));
    EXPECT_EQ("", host.Read(500ms));
    EXPECT_EQ(14, Zoom(u"Software\\Merovance\\TenzoIEAddin\\VBar"));
    EXPECT_EQ(horizontalZoom, Zoom(u"Software\\Merovance\\TenzoIEAddin\\HBar"));

    // Print: the box hidden, print, the box shown.
    log.messages.clear();
    host.Write(Frame(R"({"kind":"command","command":32771})"));
    // The wait ends with the third message, which lets the lines below check the order by index.
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.messages.size() == 3; }));
    EXPECT_EQ("DisableSideBySide", log.messages[0]["function"].asString());
    EXPECT_EQ("print", log.messages[1]["kind"].asString());
    EXPECT_FALSE(log.messages[1]["preview"].asBool());
    EXPECT_EQ("EnableSideBySide", log.messages[2]["function"].asString());

    // Copy is the page's own editing command.
    log.messages.clear();
    host.Write(Frame(R"({"kind":"command","command":32768})"));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return !page.messages.empty(); }));
    EXPECT_EQ("edit", log.messages[0]["kind"].asString());
    EXPECT_EQ("copy", log.messages[0]["command"].asString());

    // During a run: nothing.
    host.Write(Show(SelectionFrames(3000)));
    // The log was cleared after the first run, so the single call counted here belongs to this
    // one.
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.Calls("VisibleStop") == 1; }));
    const std::size_t before = log.messages.size();
    host.Write(Frame(kRightClick));
    ASSERT_TRUE(ReadUntilRunEnds(host));
    // Everything that came between the click and the end of the run is checked, so a menu that was
    // merely delayed until then would be found too.
    for (std::size_t i = before; i < log.messages.size(); ++i) EXPECT_NE("menu", log.messages[i]["kind"].asString());
}

TEST_F(HostBandProcessTest, AWordsAlternativeReplacesOnlyItsTargetCell) {
    HostProcess host{std::string(kExtensionOrigin)};
    host.Write(Open("horizontal") + Frame(R"({"kind":"drop","text":"I have a book."})"));
    ASSERT_TRUE(ReadUntilRunEnds(host));
    const std::string before = log.Result();
    // The source label of "book" in the table.
    const auto at = before.find(">book</label>");
    ASSERT_NE(std::string::npos, at) << before;
    // Searching backwards from the word finds the nearest label before it, which is the word's
    // own. Its id starts 11 characters further on, behind the opening text: from <label
    // id='3'>book the result is 3.
    const auto labelStart = before.rfind("<label id='", at);
    const std::string link = before.substr(labelStart + 11, before.find('\'', labelStart + 11) - labelStart - 11);

    log.messages.clear();
    // Names of nothing: nothing.
    for (const char* place : {R"("row":"S-1","label":"0")", R"("row":"S99999999999","label":"0")",
                              R"("row":"S0","label":"400")", R"("row":"S7","label":"0")"}) {
        // In turn a negative row, a row number too large for 32 bits, a label that the row does
        // not have, and a row beyond the only record.
        host.Write(Frame(std::string(R"({"kind":"rightClick","x":5,"y":6,"selection":"",)") + place + "}"));
    }
    EXPECT_EQ("", host.Read(500ms));

    host.Write(Frame(R"({"kind":"rightClick","x":5,"y":6,"selection":"","row":"S0","label":")" + link + "\"}"));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) {
        return !page.messages.empty() && page.messages.back()["kind"] == "menu";
    }));
    // The word is lit before the menu opens, and nothing else may be sent.
    ASSERT_EQ(2u, log.messages.size());
    EXPECT_EQ("highlight", log.messages[0]["kind"].asString());
    EXPECT_EQ("S0", log.messages[0]["row"].asString());
    EXPECT_EQ(link, log.messages[0]["label"].asString());
    const Json::Value items = log.messages[1]["items"];
    EXPECT_EQ("book", items[0]["text"].asString());
    std::vector<std::string> alternatives;
    for (const auto& item : items) {
        // The first test passes over items without a command. The texts are kept in menu order, so
        // that an index into this list matches the command's distance from 32774.
        if (item.isMember("command") && item["command"].asInt() >= 32774) alternatives.push_back(item["text"].asString());
    }
    ASSERT_GE(alternatives.size(), 2u) << items.toStyledString();

    // The second alternative: one new target cell with it, then the word lit again.
    log.messages.clear();
    // 32775 is 32774 + 1 and therefore picks alternatives[1].
    host.Write(Frame(R"({"kind":"command","command":32775})"));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.messages.size() == 2; }));
    EXPECT_EQ("replaceTarget", log.messages[0]["kind"].asString());
    EXPECT_EQ("S0", log.messages[0]["row"].asString());
    const std::string cell = log.messages[0]["html"].asString();
    // The HTML begins with the div, so it is the content of the cell and carries no row or cell
    // tag of its own.
    EXPECT_EQ(0u, cell.find("<div>")) << cell;
    EXPECT_NE(std::string::npos, cell.find(alternatives[1])) << cell << " " << alternatives[1];
    EXPECT_EQ("highlight", log.messages[1]["kind"].asString());

    // The engine learnt the choice: asked again, then the first of the new list.
    log.messages.clear();
    host.Write(Frame(R"({"kind":"rightClick","x":5,"y":6,"selection":"","row":"S0","label":")" + link + "\"}"));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.messages.size() == 2; }));
    // The list is read afresh because its order may have changed with the choice. The word itself
    // is item 0, and the first alternative is item 2.
    const std::string first = log.messages[1]["items"][2]["text"].asString();
    log.messages.clear();
    host.Write(Frame(R"({"kind":"command","command":32774})"));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.messages.size() == 2; }));
    EXPECT_NE(std::string::npos, log.messages[0]["html"].asString().find(first)) << log.messages[0]["html"].asString();

    // The word to the user-dictionary editor (English to Japanese: 0) and to the dictionary bar.
    auto editor = MakeComObject<testing::RecordingEditor>();
    // The host creates the editor by its name from its own process, so the double is registered as
    // a local server; the registration ends with this test.
    testing::RegisteredObject editorRegistration("PiloTQUserDictEditor2.Application",
                                                 "{5E0B7A41-8C2D-4F3E-9A1B-2C3D4E5F6A7B}",
                                                 editor.As<IUnknown>().Get(), CLSCTX_LOCAL_SERVER);
    host.Write(Frame(R"({"kind":"command","command":32871})") + Frame(R"({"kind":"command","command":32874})") +
               Frame(R"({"kind":"command","command":32875})"));
    const auto until = std::chrono::steady_clock::now() + 10s;
    // These commands show their effect as calls to the two doubles and not as messages to the
    // page, so the test polls them for up to 10 seconds. After that the expectations below tell
    // which call is missing.
    while ((editor->windowAsks == 0 || server->named.empty()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ((std::vector<std::u16string>{u"0:book"}), editor->commands);
    EXPECT_EQ(1, editor->windowAsks);
    // 32875 without a selection stores nothing.
    EXPECT_EQ((std::vector<std::u16string>{u"5:kIEPropertyQueryString=book"}), server->named);

    // Past the list: nothing.
    host.Write(Frame(R"({"kind":"command","command":32870})"));
    EXPECT_EQ("", host.Read(500ms));
}

TEST_F(HostBandProcessTest, AnEditedRowIsTranslatedAgainInPlace) {
    HostProcess host{std::string(kExtensionOrigin)};
    host.Write(Open("horizontal") + Frame(R"({"kind":"drop","text":"I have a book. The dog runs fast."})"));
    ASSERT_TRUE(ReadUntilRunEnds(host));
    // Rows that name no record: nothing.
    log.messages.clear();
    // Two sentences make rows S0 and S1, so S2 is the first number without a record, and X holds
    // no number.
    host.Write(Frame(R"({"kind":"retranslate","row":"S2","text":"Cats sleep."})") +
               Frame(R"({"kind":"retranslate","row":"X","text":"Cats sleep."})"));
    EXPECT_EQ("", host.Read(500ms));

    host.Write(Frame(R"({"kind":"retranslate","row":"S0","text":"Cats sleep. Birds sing."})"));
    // The log was cleared before, so the result is built only from what the edit caused. The wait
    // stops at the message that brings "Birds sing.", and the row behind it must have come by then
    // as well.
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.Text().find("Birds sing.") != std::string::npos; }));
    const std::string result = log.Result();
    // Row S0 became two rows and the untouched sentence keeps one. All three are counted, so the
    // rows that did not change are sent again too.
    EXPECT_EQ(3u, Count(result, "<tr id='S")) << result;
    const std::string text = log.Text();
    const auto cats = text.find("Cats sleep."), birds = text.find("Birds sing."), dog = text.find("The dog runs fast.");
    EXPECT_TRUE(cats < birds && birds < dog) << text;
    EXPECT_EQ(std::string::npos, text.find("I have a book.")) << text;
}

std::string SelectionFrames(int sentences) {
    std::string text;
    // Each sentence has 45 characters with its closing space and none that JSON would need
    // escaped, so the text can be put between the quotes as it is. 45000 sentences make 2,025,000
    // characters.
    for (int i = 0; i < sentences; ++i) text += "The dog runs fast in the park every morning. ";
    return R"([{"path":[],"text":")" + text + "\"}]";
}

TEST_F(HostBandProcessTest, ALongResultTravelsInParts) {
    constexpr int kSentences = 2500;
    HostProcess host{std::string(kExtensionOrigin)};
    host.Write(Open("horizontal") + Show(SelectionFrames(kSentences)));
    ASSERT_TRUE(ReadUntilRunEnds(host));
    int continued = 0;
    // A part marked with "more" is followed by another part of the same text, so one such message
    // proves that the result was split.
    for (const auto& message : log.messages) continued += message["kind"] == "add" && message["more"].asBool();
    EXPECT_GE(continued, 1);
    // Every frame stayed within Chromium's limit (checked as read); joined, one row per sentence.
    EXPECT_EQ(static_cast<std::size_t>(kSentences), Count(log.Result(), "<tr id='S"));
}

TEST_F(HostBandProcessTest, StopEndsTheRunAndThePortsEndTheHost) {
    // About 2 MB of selection.
    constexpr int kSentences = 45000;
    const std::string frames = SelectionFrames(kSentences);
    {
        HostProcess host{std::string(kExtensionOrigin)};
        host.Write(Open("horizontal") + Show(frames));
        // The stop must reach a run that is under way, and the call that shows the stop button
        // marks its start.
        ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.Calls("VisibleStop") == 1; }));
        const int clears = log.Calls("ClearTranslatedHTML");
        host.Write(Frame(R"({"kind":"stop"})"));
        const auto stopped = std::chrono::steady_clock::now();
        // The run's end clears the result area.
        ASSERT_TRUE(ReadUntil(host, [clears](const PageLog& page) { return page.Calls("ClearTranslatedHTML") > clears; }));
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
        // This condition never holds, so the call reads until half a second passes in silence and
        // collects whatever was still on its way; its result does not matter.
        ReadUntil(host, [](const PageLog&) { return false; }, 500ms);
        EXPECT_LT(Count(log.Result(), "<tr id='S"), static_cast<std::size_t>(kSentences));
        host.CloseInput();
        // Closing the input ends the port, and the host must then leave by itself with exit code
        // 0.
        EXPECT_EQ(0, host.Wait(5s));
    }
    // The port closes during a run: the band stops it and the host ends.
    log.messages.clear();
    // A new process begins here, the first one having ended with the block above. The cleared log
    // lets the wait below count only this host's run.
    HostProcess host{std::string(kExtensionOrigin)};
    host.Write(Open("vertical") + Show(frames));
    ASSERT_TRUE(ReadUntil(host, [](const PageLog& page) { return page.Calls("VisibleStop") == 1; }));
    // No stop message is sent this time; the closed input alone has to end the run, and within one
    // second although most of the long text may still be waiting.
    host.CloseInput();
    EXPECT_EQ(0, host.Wait(1s));
}

}  // namespace
}  // namespace mv::browserbar
