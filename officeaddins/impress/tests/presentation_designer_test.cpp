// The presentation designers' two builds over command bars in memory: when
// the end cleans up, and a click reaching the run with the drop-down's mode.

#include <gtest/gtest.h>

#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/memory_command_bars.h"
#include "officeaddins/impress/presentation_designer.h"
#include "officeaddins/impress/tests/fake_presentation.h"
#include "officeaddins/impress/tests/recording_window.h"

namespace mv::officeaddins::impress {
namespace {

using mv::officeaddins::testing::AddinLogFolder;
using mv::officeaddins::testing::BarsOnlyApplication;
using mv::officeaddins::testing::MemoryCommandBars;
using office::PresentationSelectionType;

// A window of this test that outlives each run's handle.
class WindowHandle final : public TransWindowClient {
public:
    explicit WindowHandle(testing::RecordingWindow& window) : w_(window) {}
    bool CreateTransWindow(int d) override { return w_.CreateTransWindow(d); }
    bool ShowTransWindow(const std::u16string& t, std::int32_t l) override { return w_.ShowTransWindow(t, l); }
    std::int32_t TranslateByTransWindow(const std::u16string& t, std::u16string& r) override {
        return w_.TranslateByTransWindow(t, r);
    }
    bool StopTransWindow() override { return w_.StopTransWindow(); }
    void ReleaseTransWindow() override { w_.ReleaseTransWindow(); }

private:
    testing::RecordingWindow& w_;
};

class PresentationDesignerTest : public ::testing::Test {
protected:
    // Both factories capture this fixture, so a designer must not outlive it. Each factory call
    // makes a new object over the same presentation_ or window_, which lets a test change the
    // selection between two clicks and read the recorded calls after a handle is gone.
    std::unique_ptr<PiloTXPPTDesigner> Designer(AddinHost host) {
        return std::make_unique<PiloTXPPTDesigner>(
            host,
            [this](office::Application&) {
                return std::make_unique<testing::FakePresentationApplication>(presentation_);
            },
            [this] { return std::make_unique<WindowHandle>(window_); });
    }

    AddinLogFolder log_;
    MemoryCommandBars bars_;
    // Built from bars_, so it has to be declared after it: members are constructed in the order of
    // their declaration.
    BarsOnlyApplication office_{bars_};
    testing::FakePresentation presentation_;
    testing::RecordingWindow window_;
};

// The 2000 build cleans up in both remove modes, the 2002 build only in mode 0. In mode 1 the
// latter leaves its bars in place and still reports itself connected.
TEST_F(PresentationDesignerTest, OnlyThe2002BuildKeepsItsToolbarWhenUnloaded) {
    struct Case {
        AddinHost host;
        int removeMode;
        bool cleaned;
    } cases[] = {
        {AddinHost::PowerPoint2000, 0, true}, {AddinHost::PowerPoint2000, 1, true},
        {AddinHost::PowerPoint2002, 0, true}, {AddinHost::PowerPoint2002, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.host)) + " remove mode " + std::to_string(c.removeMode));
        auto designer = Designer(c.host);
        designer->OnConnection(office_);
        designer->OnDisconnection(c.removeMode);
        EXPECT_EQ(bars_.bars.empty(), c.cleaned);
        EXPECT_EQ(designer->IsConnected(), !c.cleaned);
        // The bars are shared by all cases. What one case leaves behind would otherwise be there
        // when the next designer connects.
        bars_.bars.clear();
    }
}

TEST_F(PresentationDesignerTest, AClickTranslatesTheSelectedShapeInTheDropDownsMode) {
    auto designer = Designer(AddinHost::PowerPoint2002);
    designer->OnConnection(office_);
    auto shape = testing::TextShape(u"Alpha\rBeta");
    presentation_.selection = PresentationSelectionType::Shapes;
    presentation_.selected_shapes = {shape};
    // The mode follows the equals sign. It is sent before the click because the run takes the mode
    // in force at that moment; this one means translation only, so the originals are replaced.
    designer->OnCommand(u"V4_TXOutputMode=訳のみ");
    designer->OnCommand(u"V4_JETrans");
    // The paragraph end stays between the lines, as each line is translated by itself.
    EXPECT_EQ(shape->text->text, u"〔Alpha〕\r〔Beta〕");
    // The number is the direction passed on by the handle, 1 being JapaneseToEnglish.
    EXPECT_EQ(window_.calls.front(), u"Create 1");
    EXPECT_EQ(window_.calls[1], u"Show 和英翻訳中(訳文のみ)");

    // The same designer is clicked again with nothing selected; the message for that case is
    // looked for in the log.
    presentation_.selection = PresentationSelectionType::None;
    designer->OnCommand(u"V4_EJTrans");
    EXPECT_NE(log_.Log().find("翻訳したい文章を選択してください。"), std::string::npos) << log_.Log();
}

}  // namespace
}  // namespace mv::officeaddins::impress
