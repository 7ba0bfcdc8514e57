// The accessibility source on a real desktop stack: a virtual display, a
// session bus, the accessibility bus and a Qt window of known text in a
// process of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"
#include "touch/sender/atspi_pointer_text.h"
#include "touch/sender/tests/accessible_desktop.h"

namespace mv::touch::sender {
namespace {

using namespace std::chrono_literals;

// The window starts as on a user's desktop, where programs publish their text
// only once an assistive program has turned the desktop's accessibility on.
TEST(SenderAccessibilityTest, TheWordUnderThePointerIsReadFromAQtWindowOfKnownText) {
    mv::testing::AccessibleDesktop desktop;
    if (!desktop.Problem().empty()) GTEST_SKIP() << desktop.Problem();

    const auto pointFile = mv::testing::ProcessTempDir() / "point";
    mv::testing::StartedProgram window({mv::testing::BuiltFile("mv_touch_sender_test_window"), pointFile.string()},
                                       {"QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(mv::testing::WaitForFile(pointFile, 30s));
    const auto points = mv::testing::ReadScreenPoints(pointFile);
    ASSERT_EQ(points.size(), 1u);

    std::optional<PointedText> text;
    // The window registers with the accessibility bus some time after it
    // shows: seconds on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!text && std::chrono::steady_clock::now() < deadline) {
        text = AtspiPointerText([&] { return QPoint(points[0].x, points[0].y); }).Read();
        if (!text) std::this_thread::sleep_for(250ms);
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(text->context, u"The quick brown fox jumps\nover the lazy dog.");
    EXPECT_EQ(text->word, u"brown");
    EXPECT_EQ(text->rest, u"brown fox jumps");
    EXPECT_EQ(text->context.substr(text->position, 1), u"r");
    EXPECT_TRUE(window.Running());
}

}  // namespace
}  // namespace mv::touch::sender
