// The add-ins as a user meets them: the office shows its windows on a display
// of the test's own with a window manager, and a real mouse click (xdotool)
// on our toolbar's 英和翻訳 button translates the selection of Writer, Calc
// and Impress through the echo windows. Where the button is comes from the
// office's own accessibility tree of the toolbar.

#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleComponent.hpp>
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <com/sun/star/awt/XTopWindow2.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/ui/XUIElement.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "officeaddins/common/command_table.h"
#include "officeaddins/common/toolbar.h"
#include "officeaddins/suite/tests/designer_in_office.h"
#include "quick/tests/x_display.h"
#include "testsupport/process_tools.h"

namespace mv::officeaddins {
namespace {

using namespace std::chrono_literals;
namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using office::Ascii;
using office::ToOUString;
using office::ToU16;
using testing::Checked;

// Compared whole with an item's accessible name, so a toolbar caption that differs by one
// character is never found and the tests fail for want of a button.
constexpr char16_t kTranslateCaption[] = u"英和翻訳";

// UTF-8 for the failure messages, since a test stream cannot print UTF-16 text readably.
std::string Narrow(const std::u16string& text) { return ToNarrow(text, CP_UTF8); }

// The centre on the screen of the item captioned `caption` of the frame's
// toolbar `resource`, once the toolbar shows it.
std::optional<css::awt::Point> ToolbarItemOnScreen(const Reference<css::frame::XFrame>& frame,
                                                   const std::u16string_view resource, const std::u16string& caption) {
    // The layout manager is a property of the frame and not one of its interfaces. The throwing
    // queries end the test with a UNO exception, while the empty results below only mean "not yet"
    // to the caller that polls.
    Reference<css::frame::XLayoutManager> layout(
        Reference<css::beans::XPropertySet>(frame, UNO_QUERY_THROW)->getPropertyValue(Ascii("LayoutManager")),
        UNO_QUERY_THROW);
    Reference<css::ui::XUIElement> bar = layout->getElement(ToOUString(std::u16string(resource)));
    // A toolbar can exist and still be hidden, so both are asked before its items are looked at.
    if (!bar.is() || !layout->isElementVisible(ToOUString(std::u16string(resource)))) return std::nullopt;
    // A plain query gives an empty reference where the throwing one would end the poll, so a
    // toolbar without its accessible object is simply tried again.
    Reference<css::accessibility::XAccessible> accessible(bar->getRealInterface(), UNO_QUERY);
    if (!accessible.is()) return std::nullopt;
    Reference<css::accessibility::XAccessibleContext> context = accessible->getAccessibleContext();
    for (sal_Int32 i = 0; context.is() && i < context->getAccessibleChildCount(); ++i) {
        Reference<css::accessibility::XAccessible> child = context->getAccessibleChild(i);
        if (!child.is()) continue;
        Reference<css::accessibility::XAccessibleContext> item = child->getAccessibleContext();
        // Items without a context are passed over, and the first item with the caption decides the
        // result.
        if (!item.is() || ToU16(item->getAccessibleName()) != caption) continue;
        Reference<css::accessibility::XAccessibleComponent> component(item, UNO_QUERY);
        if (!component.is()) return std::nullopt;
        const css::awt::Point at = component->getLocationOnScreen();
        const css::awt::Size size = component->getSize();
        // An item without an area has no point to click yet. One at (100, 40) of 60 by 24 gives
        // (130, 52), its middle.
        if (size.Width <= 0 || size.Height <= 0) return std::nullopt;
        return css::awt::Point(at.X + size.Width / 2, at.Y + size.Height / 2);
    }
    return std::nullopt;
}

// Polls `done` every 200 ms until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    // The steady clock keeps the limit right even when the system's time is changed during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is asked before the clock, so one that already holds returns at once, and it
    // is asked once more after the last sleep. The wait can therefore overrun its limit by a sleep
    // and the time `done` takes.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(200ms);
    }
    return true;
}

// Order matters here: the display, its environment variables and the window manager come before
// the base class's SetUp, and the configuration change after it because it needs context_. The
// tests then open a document, select in it, click, and compare the document with what the echo
// window was sent.
class ToolbarClickInOffice : public testing::DesignerInOffice {
protected:
    ToolbarClickInOffice() : DesignerInOffice({AddinHost::Word, AddinHost::PowerPoint2002, AddinHost::Excel}) {}

    void SetUp() override {
        // Both programs are checked before anything is started, so a skip here leaves no process
        // behind.
        for (const char* program : {"/usr/bin/openbox", "/usr/bin/xdotool"}) {
            if (::access(program, X_OK) != 0) GTEST_SKIP() << program << " is missing (tools/setup installs it)";
        }
        if (display_.Name().empty()) GTEST_SKIP() << "Xvfb could not be started";
        // The last argument overwrites a DISPLAY already set, otherwise windows and clicks would
        // land on the developer's own screen. It is set before the window manager is spawned,
        // which inherits it, as xdotool does later.
        setenv("DISPLAY", display_.Name().c_str(), 1);
        // Selects the office's plain X11 backend, whichever desktop toolkits the machine has.
        setenv("SAL_USE_VCLPLUGIN", "gen", 1);
        // Maximizing a window on X11 is a request to the window manager, so without one the
        // request in Open would go unanswered.
        windowManager_ = mv::testing::SpawnProgram({"/usr/bin/openbox"});
        office_.ShowWindows();
        DesignerInOffice::SetUp();
        // A fresh profile greets its first window with a tip; a user closes it, the test never sees it.
        Checked([&] {
            Reference<css::lang::XMultiServiceFactory> provider = css::configuration::theDefaultProvider::get(context_);
            const Any path(css::beans::NamedValue(Ascii("nodepath"), Any(Ascii("/org.openoffice.Office.Common/Misc"))));
            // The update access is the writable view of the configuration; the read-only one would
            // refuse the new value.
            Reference<css::beans::XPropertySet> misc(
                provider->createInstanceWithArguments(Ascii("com.sun.star.configuration.ConfigurationUpdateAccess"),
                                                      css::uno::Sequence<Any>(&path, 1)),
                UNO_QUERY_THROW);
            misc->setPropertyValue(Ascii("ShowTipOfTheDay"), Any(false));
            // Changes stay pending in the update access until they are committed.
            Reference<css::util::XChangesBatch>(misc, UNO_QUERY_THROW)->commitChanges();
        });
    }
    void TearDown() override {
        // After a skip from the checks in SetUp the base class's SetUp has not run, so its
        // TearDown must not either.
        if (::testing::Test::IsSkipped()) return;
        // The office goes with its documents: closing a fresh presentation
        // over the bridge now and then brings the office down.
        component_.clear();
        DesignerInOffice::TearDown();
        // The test for a positive id matters: kill with the initial -1 would signal every process
        // the user may signal.
        if (windowManager_ > 0) {
            ::kill(windowManager_, SIGTERM);
            mv::testing::WaitForExit(windowManager_, 30s);
        }
    }

    // Asked afresh on each call from component_, so a document has to be open; without one the
    // query throws.
    Reference<css::frame::XFrame> Frame() {
        return Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame();
    }
    // A new document of `factory`, its window maximized so that the whole toolbar fits.
    void Open(const char* factory) {
        // The document has to be shown first, because Frame finds the window through component_.
        Shown(factory);
        Reference<css::awt::XTopWindow2>(Frame()->getContainerWindow(), UNO_QUERY_THROW)->setIsMaximized(true);
    }
    // Clicks 英和翻訳 with the mouse until `translated` holds: again when a
    // click found the window still busy and nothing came of it.
    void ClickTranslateUntil(const std::function<bool()>& translated) {
        // The button is located again before each click, since the toolbar may have moved. At
        // worst this takes 3 × (180 s + 60 s), or 12 minutes.
        for (int click = 0; click < 3; ++click) {
            std::optional<css::awt::Point> button;
            // A failed assertion leaves only this method and not the test that called it, so the
            // checks after the call still run.
            ASSERT_TRUE(WaitUntil([&] { return (button = ToolbarItemOnScreen(Frame(), kToolbarResource, kTranslateCaption))
                                                   .has_value(); },
                                  180s))
                << "no toolbar button " << Narrow(kTranslateCaption) << " on the screen";
            // With --sync xdotool waits for the pointer to arrive before it presses button 1, the
            // left one. A button centred at (130, 52) gives "mousemove --sync 130 52 click 1".
            ASSERT_EQ(mv::testing::RunProgram({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(button->X),
                                               std::to_string(button->Y), "click", "1"}),
                      0);
            // The long wait guards against a second click while the first is still at work: the
            // text would be sent twice and the tests' comparison with Sent() would fail.
            if (WaitUntil(translated, 60s)) return;
        }
        FAIL() << "three clicks on " << Narrow(kTranslateCaption) << " translated nothing";
    }

    // As a member it is up before SetUp asks its name, and it goes only after TearDown has ended
    // the programs that draw on it.
    mv::testing::VirtualDisplay display_;
    // Stays -1 until the window manager is spawned, which is how TearDown knows whether there is
    // one to end.
    pid_t windowManager_ = -1;
};

TEST_F(ToolbarClickInOffice, WriterTranslatesTheSelectedText) {
    Checked([&] {
        Open("private:factory/swriter");
        Reference<css::text::XTextDocument> document(component_, UNO_QUERY_THROW);
        document->getText()->setString(Ascii("The dog runs."));
        auto all = document->getText()->createTextCursor();
        // The new cursor stands at the start of the text; `true` extends it to the end where
        // `false` would only move it.
        all->gotoEnd(true);
        Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
        const auto text = [&] { return ToU16(document->getText()->getString()); };
        // Searched for and not compared whole, because the output may keep the source text beside
        // the bracketed translation.
        ClickTranslateUntil([&] { return text().find(u"〔The dog runs.〕") != std::u16string::npos; });
        EXPECT_NE(text().find(u"〔The dog runs.〕"), std::u16string::npos) << Narrow(text());
        // Exactly one entry also shows that no repeated click sent the text again.
        EXPECT_EQ(Sent(), std::vector<std::u16string>{u"The dog runs."});
    });
}

// Only the text cell changes: a number, a date, a truth value and a formula
// keep their contents and their kind.
TEST_F(ToolbarClickInOffice, CalcTranslatesTextCellsAndKeepsNumbersDatesAndFormulas) {
    Checked([&] {
        Open("private:factory/scalc");
        Reference<css::sheet::XSpreadsheet> sheet(
            Reference<css::sheet::XSpreadsheetDocument>(component_, UNO_QUERY_THROW)->getSheets()->getByName(Ascii("Sheet1")),
            UNO_QUERY_THROW);
        // The position is relative to the range, so (0, 0) of a range of one cell is that cell.
        const auto cell = [&](const char* name) { return sheet->getCellRangeByName(Ascii(name))->getCellByPosition(0, 0); };
        const auto text = [&](const char* name) { return ToU16(Reference<css::text::XText>(cell(name), UNO_QUERY_THROW)->getString()); };
        Reference<css::text::XText>(cell("A1"), UNO_QUERY_THROW)->setString(Ascii("The dog runs."));
        cell("A2")->setValue(42);
        cell("A3")->setValue(45000);
        Reference<css::util::XNumberFormatTypes> formats(
            Reference<css::util::XNumberFormatsSupplier>(component_, UNO_QUERY_THROW)->getNumberFormats(), UNO_QUERY_THROW);
        // A date in Calc is a number with a date format, so A3 stays a VALUE cell and only its
        // shown text tells that the format survived.
        Reference<css::beans::XPropertySet>(cell("A3"), UNO_QUERY_THROW)
            ->setPropertyValue(Ascii("NumberFormat"),
                               Any(formats->getStandardFormat(css::util::NumberFormat::DATE, css::lang::Locale())));
        cell("A4")->setFormula(Ascii("=TRUE()"));
        cell("A5")->setFormula(Ascii("=A2*2"));
        // Taken from the cell and not written out here, since the empty locale asks for the
        // default one and the date's look depends on it.
        const std::u16string date = text("A3");
        Select(Any(sheet->getCellRangeByName(Ascii("A1:A5"))));

        ClickTranslateUntil([&] { return text("A1").find(u"〔The dog runs.〕") != std::u16string::npos; });
        EXPECT_EQ(Sent(), std::vector<std::u16string>{u"The dog runs."});
        // A number written back as a string would look the same but turn the cell's type into
        // TEXT.
        EXPECT_EQ(cell("A2")->getType(), css::table::CellContentType_VALUE);
        EXPECT_EQ(cell("A2")->getValue(), 42);
        EXPECT_EQ(cell("A3")->getType(), css::table::CellContentType_VALUE);
        EXPECT_EQ(text("A3"), date);
        EXPECT_EQ(ToU16(cell("A4")->getFormula()), u"=TRUE()");
        EXPECT_EQ(ToU16(cell("A5")->getFormula()), u"=A2*2");
        // 42 × 2: the formula still calculates from A2.
        EXPECT_EQ(cell("A5")->getValue(), 84);
    });
}

TEST_F(ToolbarClickInOffice, ImpressTranslatesTheSelectedBox) {
    Checked([&] {
        auto box = ShownTextBox(Ascii("The dog runs."), css::awt::Size(12000, 3000));
        // The document comes from ShownTextBox and not from Open, so its window is maximized here.
        Reference<css::awt::XTopWindow2>(Frame()->getContainerWindow(), UNO_QUERY_THROW)->setIsMaximized(true);
        // The selection is the shape itself, not a range of the text inside it.
        Select(Any(box));
        const auto text = [&] { return ToU16(Reference<css::text::XText>(box, UNO_QUERY_THROW)->getString()); };
        ClickTranslateUntil([&] { return text().find(u"〔The dog runs.〕") != std::u16string::npos; });
        EXPECT_EQ(Sent(), std::vector<std::u16string>{u"The dog runs."});
    });
}

}  // namespace
}  // namespace mv::officeaddins
