// The program's Qt side: the frame that the applet members create and drive
// (commands queued on the main thread), and the about box.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

#include "clientbase/qt/dictionary_credit_label.h"
#include "clientbase/ui/dictionary_credit.h"
#include "examples/applet/registry_helpers.h"
#include "examples/browser/com_pilo_example_browser.h"
#include "examples/browser/example_browser_app.h"
#include "examples/browser/program/about_dialog.h"
#include "examples/browser/program/qt_browser_window_host.h"
#include "platform/com/bstr.h"
#include "platform/win32/registry.h"

namespace mv::examples {
namespace {

// Drives the frame window and the about box inside the test process, with Qt's offscreen platform.
// The suite creates one QApplication; each test gets its own window host and application object,
// tied to each other in SetUp. Calls on the COM object queue work that runs when the test calls
// processEvents, so checks before and after that call tell the queued part from the immediate one.
// Both tests also save screenshots.
class BrowserWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps references to argc and argv, so they are static and live as long as
        // it does.
        static int argc = 1;
        static char name[] = "mv_example_browser_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: Qt's own globals may go first at exit.
        static auto* app = new QApplication(argc, argv);
        static_cast<void>(app);
    }
    void SetUp() override {
        host_.SetApp(&app_);
        // The tests create the COM object without handing it an application, so this one is made
        // the current instance first.
        CPiloExampleBrowserApp::SetInstance(&app_);
        app_.SetUserControl(false);
    }
    // Runs before the fixture's members are destroyed, so the instance pointer never outlives
    // app_.
    void TearDown() override { CPiloExampleBrowserApp::SetInstance(nullptr); }

    // Where the screenshots go, to be looked at after the run.
    static std::filesystem::path ScreenshotFolder() {
        const char* binary = std::getenv("MV_BINARY_DIR");
        std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "screenshots";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Must stay declared before app_, which takes it in its constructor; members are built in this
    // order and destroyed in reverse.
    QtBrowserWindowHost host_;
    CPiloExampleBrowserApp app_{host_};
};

TEST_F(BrowserWindowTest, MembersCreateTheFrameAndTheSearchRunsAfterTheCallReturns) {
    ComPtr<ComPiloExampleBrowser> object = MakeComObject<ComPiloExampleBrowser>();
    IPiloExampleBrowser* browser = object.Get();
    LONG window = -1;
    browser->GetHwnd(&window);
    EXPECT_EQ(window, 0);

    Bstr apple(u"apple");
    ASSERT_EQ(browser->Command(0, apple.Get()), S_OK);
    BrowserMainFrame* frame = host_.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->Initializations(), 1);
    // Queued: nothing searched until the main thread's loop runs.
    EXPECT_EQ(frame->AutoSearches(), 0);
    // Runs the queued search; the counter goes from 0 to 1 here and not during Command.
    QApplication::processEvents();
    EXPECT_EQ(frame->AutoSearches(), 1);
    EXPECT_EQ(frame->LastAutoSearch(), "apple");

    browser->Show();
    // Still 1 with the same frame pointer: Show reuses the frame that Command created.
    EXPECT_EQ(frame->Initializations(), 1);
    EXPECT_EQ(host_.Frame(), frame);
    browser->GetHwnd(&window);
    EXPECT_NE(window, 0);
    frame->grab().save(QString::fromStdString((ScreenshotFolder() / "example_browser_frame.png").string()));

    // Quit closes through the frame's own close, later; a held application hides.
    LONG result = -1;
    ASSERT_EQ(browser->Quit(&result), S_OK);
    EXPECT_EQ(result, 0);
    // Quit has returned with result 0, yet the frame stays visible until the events are processed.
    EXPECT_TRUE(frame->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(app_.UserControl());
}

TEST_F(BrowserWindowTest, TheAboutBoxShowsTheProductNameOrThatItCannotBeReadAndTheDictionaryCredit) {
    const struct {
        const char* name;
        const char* product;  // null: no value
        const char* expected;
    } cases[] = {
        {"example_browser_about_product", "テンゾ英和！ルリズ翻訳 Pro", "テンゾ英和！ルリズ翻訳 Pro"},
        {"example_browser_about_no_product", nullptr, "取得できません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote, so the case without a product really finds no
        // value. The result goes unchecked, as the key may not exist yet.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, applet::kProductKey);
        if (c.product) {
            HKEY key = nullptr;
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, applet::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            // The size is in bytes and includes the terminating zero. In UTF-8 the eleven Japanese
            // characters take 33 bytes and " Pro" takes 4, so 38 is passed.
            RegSetValueExA(key, "ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.product),
                           static_cast<DWORD>(std::char_traits<char>::length(c.product) + 1));
            RegCloseKey(key);
        }
        // Built anew for each case, after the registry has its final state.
        CAboutDlg about;
        about.show();
        QApplication::processEvents();
        EXPECT_EQ(about.ProductNameText().toStdString(), c.expected);
        EXPECT_EQ(about.windowTitle().toStdString(), "バージョン情報");
        // Finds the label by its Qt object name, so renaming it in the dialog breaks this lookup.
        const auto* credit = about.findChild<QLabel*>(client::kDictionaryCreditLabel);
        ASSERT_NE(credit, nullptr);
        EXPECT_EQ(credit->text().toStdString(), client::kDictionaryCredit);
        // A child widget counts as visible only once its window is shown, hence the show() above.
        EXPECT_TRUE(credit->isVisible());
        const QPixmap shot = about.grab();
        EXPECT_FALSE(shot.isNull());
        shot.save(QString::fromStdString((ScreenshotFolder() / (std::string(c.name) + ".png")).string()));
    }
}

}  // namespace
}  // namespace mv::examples
