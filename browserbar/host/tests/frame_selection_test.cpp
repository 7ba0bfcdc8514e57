#include "browserbar/host/frame_selection.h"

#include <memory>

#include <gtest/gtest.h>
#include <json/reader.h>

namespace mv::browserbar::host {
namespace {

Json::Value Parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

TEST(PickSelection, TopFirstThenDepthFirstThroughTheFrames) {
    struct Case {
        const char* frames;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        // Reported in any order; [0,0] comes before [1] depth first.
        {R"([{"path":[1],"text":"C"},{"path":[],"text":null},{"path":[0],"text":""},{"path":[0,0],"text":"B"}])", "B"},
        {R"([{"path":[0],"text":"A"},{"path":[],"text":"top"}])", "top"},
        {R"([{"path":[2],"text":"two"},{"path":[10],"text":"ten"}])", "two"},
        {R"([{"path":[],"text":null},{"path":[0],"text":null}])", std::nullopt},
        // A tab that may not be scripted reports no frames.
        {R"([])", std::nullopt},
        {R"(null)", std::nullopt},
        // Malformed entries count as frames without a selection.
        {R"([{"path":"0","text":"bad"},{"path":[-1],"text":"bad"},{"path":[0.5],"text":"bad"},{"text":"bad"},)"
         R"({"path":[],"text":7},5,{"path":[3],"text":"good"}])", "good"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PickSelection(Parse(c.frames)), c.expected) << c.frames;
    }
}

}  // namespace
}  // namespace mv::browserbar::host
