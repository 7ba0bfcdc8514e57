// The question of a start without switches, as the user sees it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>

#include <string>

#include "addinsetup/addin_setup_app.h"
#include "addinsetup/program/addin_setup_program.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/qt/qt_applet_reporter.h"

namespace mv::addinsetup {
namespace {

using mv::client::testing::QtTest;
using mv::client::testing::SaveScreenshot;
using mv::client::testing::WhenModalShows;

// Lets AskToClearSettings show its real message box, answers it from a handler and checks which
// operation follows. This class stands in for the operations: it clears nothing, reports success
// and keeps the three RemoveAll arguments as one string of digits. The test goes through both
// answers with a new recorder each time.
class RecordingOperations final : public AddinSetupOperations {
public:
    int InstallAll() override { return 1; }
    int RemoveAll(int messages, int addins, int settings) override {
        calls.push_back(std::to_string(messages) + std::to_string(addins) + std::to_string(settings));
        return 1;
    }
    std::vector<std::string> calls;
};

class QuestionTest : public QtTest {};

TEST_F(QuestionTest, OkClearsTheSettingsAndCancelDoesNothing) {
    applet::QtAppletReporter reporter;
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RecordingOperations operations;
        QString title;
        QString text;
        // The handler is set before the question is asked, because the box is modal and the call
        // below returns only after the click. Title and text are copied out here, while the box is
        // open.
        WhenModalShows([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            if (ok) SaveScreenshot(box, "addinsetup_question_130");
            box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        EXPECT_EQ(AskToClearSettings(operations), ok ? applet::IDOK : applet::IDCANCEL);
        EXPECT_EQ(title.toStdString(), "ルリズ翻訳の設定");
        EXPECT_EQ(text.toStdString(), "テンゾ英和！ルリズ翻訳で設定した情報をクリアします。");
        // OK must give exactly one call, RemoveAll(0, 1, 1), recorded as "011": messages off,
        // add-ins and settings on. Cancel must leave the list empty.
        EXPECT_EQ(operations.calls, ok ? std::vector<std::string>{"011"} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace mv::addinsetup
