/*
 * Drives a HoverWndOwner through OnIdleTick with a fake clock, cursor and line measure, so that
 * size, delays and hiding come out as exact numbers. A test sets up the fake owner's fields, calls
 * OnIdleTick by hand, then looks at Window(), which is null while nothing is shown. The fixture
 * puts the cursor inside the hover rectangle beforehand, so the first tick can show a window at
 * once.
 */
#include "clientbase/qt/hover_window.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "clientbase/qt/tests/qt_test_support.h"

namespace mv::client {
namespace {

// An owner with a clock, a cursor and line sizes of the test's.
class TestHoverOwner : public HoverWndOwner {
public:
    // The plain pointer is passed on to the base; the fixture keeps the widget alive for longer
    // than the owner.
    explicit TestHoverOwner(QWidget* window) : HoverWndOwner(window) {}

    // The parameter `lines` hides the member, hence this->lines. The result is true with no lines
    // only when showEmpty is set, which lets a test ask for a window without text.
    bool GetHoverText(QPoint, QRect& rect, QFont& font, std::vector<QString>& lines) override {
        ++asked;
        rect = hoverRect;
        font = QFont("Noto Sans CJK JP", 12);
        lines = this->lines;
        return !this->lines.empty() || showEmpty;
    }
    std::uint32_t TickCount() const override { return now; }
    std::optional<QPoint> CursorPosition() const override { return cursor; }
    QSize MeasureLine(const QFont& font, const QString& line) const override {
        if (measureReally) return HoverWndOwner::MeasureLine(font, line);
        return QSize(line.size() * 10, 15);  // ten pixels a character
    }

    std::uint32_t now = 10000;
    std::optional<QPoint> cursor;
    QRect hoverRect;
    std::vector<QString> lines;
    bool showEmpty = false;
    bool measureReally = false;
    // Calls of GetHoverText so far; an unchanged count shows that a tick did not ask for text
    // again.
    int asked = 0;
};

class HoverWindowTest : public testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 400, 300);
        window->show();
        QTest::qWait(20);
        owner = std::make_unique<TestHoverOwner>(window.get());
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        owner->cursor = origin + QPoint(50, 50);
        // Both cursor and rectangle are in screen coordinates: the rectangle starts 40, 40 from
        // the window's origin and is 30 by 20, so the cursor at 50, 50 lies inside.
        owner->hoverRect = QRect(origin + QPoint(40, 40), QSize(30, 20));
    }
    void TearDown() override {
        // The owner was built on the raw window pointer, so it goes first; both go before the
        // application, which widgets need.
        owner.reset();
        window.reset();
        QtTest::TearDown();
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<TestHoverOwner> owner;
};

TEST_F(HoverWindowTest, SizeComesFromTheLines) {
    owner->lines = {QString(4, 'a'), QString(9, 'b'), QString(6, 'c')};  // 40, 90, 60 wide
    owner->OnIdleTick();
    ASSERT_NE(owner->Window(), nullptr);
    // The widest line counts: 90 + 6 = 96 wide, and 3 lines of 15 + 6 = 51 high.
    EXPECT_EQ(owner->Window()->size(), QSize(96, 51));
    EXPECT_EQ(owner->Window()->pos(), *owner->cursor);
    EXPECT_TRUE(owner->Window()->isVisible());
}

TEST_F(HoverWindowTest, NoLinesGiveAnEmptyWindowAtTheCursor) {
    owner->showEmpty = true;
    owner->OnIdleTick();
    ASSERT_NE(owner->Window(), nullptr);
    // The 6 pixels around the text are not added when there are no lines.
    EXPECT_EQ(owner->Window()->size(), QSize(0, 0));
}

TEST_F(HoverWindowTest, DelaysAndTheCurrentRectangle) {
    owner->lines = {"word"};
    owner->OnIdleTick();
    ASSERT_NE(owner->Window(), nullptr);
    const int asked = owner->asked;
    // Resting inside the rectangle: nothing changes, whatever the text.
    owner->lines = {"other", "text"};
    // A second is well past the 200 ms delay, so it is the rectangle and not the delay that keeps
    // the text as it was.
    owner->now += 1000;
    owner->OnIdleTick();
    EXPECT_EQ(owner->asked, asked);
    EXPECT_EQ(owner->Window()->Lines(), std::vector<QString>{"word"});

    owner->HideHoverWnd();
    EXPECT_EQ(owner->Window(), nullptr);
    // Within 200 ms of the hide nothing shows...
    owner->now += 200;
    owner->OnIdleTick();
    EXPECT_EQ(owner->Window(), nullptr);
    // ...the next tick after the delay does.
    owner->now += 1;
    owner->OnIdleTick();
    EXPECT_NE(owner->Window(), nullptr);

    // Outside the visible area a tick hides it.
    owner->cursor = window->mapToGlobal(QPoint(500, 50));
    owner->now += 1000;
    owner->OnIdleTick();
    EXPECT_EQ(owner->Window(), nullptr);
}

TEST_F(HoverWindowTest, SwitchedOffHides) {
    owner->lines = {"word"};
    owner->OnIdleTick();
    ASSERT_NE(owner->Window(), nullptr);
    owner->SetHoverEnabled(false);
    owner->OnIdleTick();
    EXPECT_EQ(owner->Window(), nullptr);
}

// A click on the hover window hides it and reaches the window beneath.
TEST_F(HoverWindowTest, AClickGoesToTheWindowBeneath) {
    auto* button = new QPushButton("beneath", window.get());
    button->setGeometry(40, 40, 200, 100);
    button->show();
    int pressed = 0;
    QObject::connect(button, &QPushButton::pressed, [&] { ++pressed; });
    owner->lines = {"word"};
    owner->OnIdleTick();
    ASSERT_NE(owner->Window(), nullptr);
    QTest::qWait(20);
    // The hover window sits at the cursor, so 5, 5 in it is about 55, 55 in the window below,
    // inside the button that starts at 40, 40.
    QTest::mousePress(owner->Window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(owner->Window(), nullptr);
    EXPECT_EQ(pressed, 1);
}

TEST_F(HoverWindowTest, JapaneseTextScreenshot) {
    owner->measureReally = true;
    owner->lines = {QString::fromUtf8("translate 翻訳する"), QString::fromUtf8("動詞 ・ 他動詞")};
    owner->OnIdleTick();
    ASSERT_NE(owner->Window(), nullptr);
    QTest::qWait(20);
    testing::SaveScreenshot(owner->Window(), "hover_window_Japanese");
    // With real fonts the exact width varies; more than the 6 pixels of margin means that the text
    // was measured.
    EXPECT_GT(owner->Window()->width(), 6);
}

}  // namespace
}  // namespace mv::client
