// The host program as Chromium runs it: frames on stdin, frames on stdout.

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "browserbar/host/extension_origin.h"
#include "browserbar/host/tests/host_process.h"

namespace mv::browserbar::host {
namespace {

using hosttest::Frame;
using hosttest::HostProcess;

// A caller with another origin gets no answer and exit status 2, where the other endings checked
// in this suite give 0. The input is left open, so the host has to end by itself. The result of
// Write is ignored because the host may be gone before the frame arrives.
TEST(PiloBrowserBarHost, RefusesAnyOtherCaller) {
    for (const std::string origin : {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/", "https://example.com/", ""}) {
        HostProcess host(origin);
        host.Write(Frame(R"({"kind":"open","bar":"vertical"})"));
        EXPECT_EQ(host.Read(), "") << origin;
        EXPECT_EQ(host.Wait(std::chrono::seconds(5)), 2) << origin;
    }
}

TEST(PiloBrowserBarHost, AnswersTheBandsInformationBeforeAnyOpen) {
    struct Case {
        const char* bar;
        int minWidth;
    };
    // Unregistered: no band, no answer.
    ASSERT_TRUE(hosttest::UnregisterBarLibrary());
    {
        HostProcess host{std::string(kExtensionOrigin)};
        host.Write(Frame(R"({"kind":"bandInfo","bar":"horizontal"})"));
        // The short limit spares the test the default 60 seconds if the host stays open without
        // answering.
        EXPECT_EQ(host.Read(std::chrono::milliseconds(1000)), "");
    }
    ASSERT_TRUE(hosttest::RegisterBarLibrary());
    for (const Case& c : {Case{"horizontal", 0}, Case{"vertical", 32}}) {
        SCOPED_TRACE(c.bar);
        HostProcess host{std::string(kExtensionOrigin)};
        host.Write(Frame(std::string(R"({"kind":"bandInfo","bar":")") + c.bar + "\"}"));
        Json::Value answer;
        // A missing answer reads as "", which is no JSON, so the test stops here instead of
        // comparing fields of an empty value.
        ASSERT_TRUE(Json::Reader().parse(host.Read(), answer));
        EXPECT_EQ("bandInfo", answer["kind"].asString());
        EXPECT_EQ(32, answer["minHeight"].asInt());
        EXPECT_EQ(c.minWidth, answer["minWidth"].asInt());
        EXPECT_EQ("テンゾ英和！翻訳バー", answer["title"].asString());
        host.CloseInput();
        EXPECT_EQ(host.Wait(std::chrono::seconds(5)), 0);
    }
}

// The input stays open here too: the failed open itself must end the host, with status 0 and no
// answer.
TEST(PiloBrowserBarHost, AnUnregisteredBarDoesNotStart) {
    ASSERT_TRUE(hosttest::UnregisterBarLibrary());
    HostProcess host{std::string(kExtensionOrigin)};
    host.Write(Frame(R"({"kind":"open","bar":"vertical"})"));
    EXPECT_EQ(host.Read(), "");
    EXPECT_EQ(host.Wait(std::chrono::seconds(5)), 0);
}

TEST(PiloBrowserBarHost, OpensOneBandPerPortAndEndsWithThePort) {
    // Each test sets the registration it needs, because the one before may have left the library
    // unregistered.
    ASSERT_TRUE(hosttest::RegisterBarLibrary());
    struct Case {
        const char* bar;
        const char* answer;
    };
    // The page checks its box when sideBySide is not 0.
    const Case cases[] = {
        {"vertical", R"({"kind":"opened","layout":0,"sideBySide":2})"},
        {"horizontal", R"({"kind":"opened","layout":1,"sideBySide":1})"},
    };
    for (const auto& c : cases) {
        HostProcess host{std::string(kExtensionOrigin)};
        const std::string open = std::string(R"({"kind":"open","window":7,"bar":")") + c.bar + "\"}";
        // One bar page, one band: the second open in the same write changes nothing.
        host.Write(Frame(open) + Frame(open));
        EXPECT_EQ(host.Read(), c.answer) << c.bar;
        // Read gives "" when nothing comes in time, so 300 ms of silence counts as no second
        // answer.
        EXPECT_EQ(host.Read(std::chrono::milliseconds(300)), "") << c.bar;
        host.CloseInput();
        EXPECT_EQ(host.Wait(std::chrono::seconds(1)), 0) << c.bar;
        // The host has exited, so this reads either leftover output or the end of the pipe; a late
        // second answer would show up here.
        EXPECT_EQ(host.Read(), "") << c.bar;
    }
}

// Each bad text has a correct length in front, so the host can skip it and still find the next
// frame. The first answer read belongs to the valid open, which shows that none of the seven
// before it was answered or used up the port's one open.
TEST(PiloBrowserBarHost, IgnoresWhatIsNoMessageAndServesTheNext) {
    ASSERT_TRUE(hosttest::RegisterBarLibrary());
    HostProcess host{std::string(kExtensionOrigin)};
    for (const std::string& bad : {std::string("not JSON"), std::string(R"(["open"])"), std::string(R"({"kind":"bogus"})"),
                                  std::string(R"({"kind":"open","bar":3})"), std::string(100000, '['),
                                  std::string("{\"kind\":\"open\",\"bar\":\"\xFF\"}"),
                                  std::string(R"({"kind":"open","bar":"\ud800"})")}) {
        host.Write(Frame(bad));
    }
    host.Write(Frame(R"({"kind":"open","bar":"horizontal"})"));
    EXPECT_EQ(host.Read(), R"({"kind":"opened","layout":1,"sideBySide":1})");
}

// Broken framing cannot be skipped like bad JSON, because the start of the next frame is unknown.
// The host must end with status 0 and write nothing.
TEST(PiloBrowserBarHost, EndsCleanlyOnBrokenFrames) {
    ASSERT_TRUE(hosttest::RegisterBarLibrary());
    struct Case {
        std::string bytes;
        bool portCloses;
    };
    // The first case keeps 12 bytes: the four of the length, which promises 32, and only 8 of the
    // text.
    const Case cases[] = {
        // The length runs past the end of the input.
        {Frame(R"({"kind":"open","bar":"vertical"})").substr(0, 12), true},
        // Refused at once, while the port stays open.
        {std::string("\xFF\xFF\xFF\xFF", 4), false},
        {std::string("\x01\x00\x00\x01", 4), false},  // 16 MiB + 1
    };
    for (const auto& c : cases) {
        HostProcess host{std::string(kExtensionOrigin)};
        host.Write(c.bytes);
        // A short frame shows only at the end of the input; until then the host rightly waits for
        // the other 24 bytes.
        if (c.portCloses) host.CloseInput();
        EXPECT_EQ(host.Wait(std::chrono::seconds(1)), 0);
        EXPECT_EQ(host.Read(), "");
    }
}

}  // namespace
}  // namespace mv::browserbar::host
