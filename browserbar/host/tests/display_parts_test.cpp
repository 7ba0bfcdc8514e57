/*
 * Checks that DisplayParts cuts a text into messages that each fit a frame and that together give
 * the text back unchanged. Join does the shared checking: it tests every part's serialized size,
 * its UTF-8 and its "more" flag, and returns the joined text for the caller to compare with the
 * input.
 */
#include "browserbar/host/display_parts.h"

#include <gtest/gtest.h>

#include "browserbar/host/native_frame.h"

namespace mv::browserbar::host {
namespace {

// Joins the parts as the page does and checks every frame on the way.
std::string Join(const std::vector<Json::Value>& parts, std::size_t maxFrame) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_LE(SerializeMessage(parts[i]).size(), maxFrame) << i;
        EXPECT_TRUE(IsValidUtf8(parts[i]["part"].asString())) << i;
        // Three parts must carry true, true, false; a single part carries false.
        EXPECT_EQ(parts[i]["more"].asBool(), i + 1 < parts.size()) << i;
        joined += parts[i]["part"].asString();
    }
    return joined;
}

TEST(DisplayParts, ShortTextIsOneMessage) {
    auto parts = DisplayParts("append", "<tr><td>翻訳</td></tr>");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(SerializeMessage(parts[0]), R"({"kind":"append","more":false,"part":"<tr><td>翻訳</td></tr>"})");
    EXPECT_EQ(DisplayParts("append", "").size(), 1u);
}

TEST(DisplayParts, LongTextsStayWithinTheFrameLimitAndJoinToTheWhole) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string japanese;
    while (japanese.size() < 2'000'000) japanese += "翻訳された文。";
    // The limit applies to the serialized message, not to the text: 400,000 control characters
    // become 2,400,000 bytes, since each is written as a six-character escape.
    const Case cases[] = {
        {"2 MB of Japanese", japanese},
        {"quotes and backslashes escape to twice their size", std::string(1'500'000, '"') + "\\"},
        {"control characters escape to six times their size", std::string(400'000, '\x01')},
        {"mixed", std::string(1'048'570, 'a') + "翻\"\n\x02訳"},
    };
    for (const auto& c : cases) {
        auto parts = DisplayParts("append", c.text);
        EXPECT_GT(parts.size(), 1u) << c.name;
        EXPECT_EQ(Join(parts, kMaxOutgoingFrame), c.text) << c.name;
    }
}

TEST(DisplayParts, NeverSplitsACodePoint) {
    // A small frame puts the boundary inside every possible position.
    const std::string text = "a翻😀訳b\"c";
    for (std::size_t maxFrame = 80; maxFrame < 100; ++maxFrame) {
        EXPECT_EQ(Join(DisplayParts("x", text, maxFrame), maxFrame), text) << maxFrame;
    }
}

}  // namespace
}  // namespace mv::browserbar::host
