// The about box: its template in each interface language, the program's
// icons, the name with the version read from a program file's block, and the
// dictionary's credit.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/resource_icons.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/ui/dictionary_credit.h"
#include "options/about_dialog.h"
#include "testsupport/built_programs.h"

namespace mv::options {
namespace {

// Tests the about box and the icon resources against files from the build. The dialog tests queue
// a callback with WhenModalShows before calling DoModal, because DoModal does not return until the
// callback has clicked a button. This caption is expected under both interface languages, so the
// tests pass it as the bare name and append the version to it.
constexpr char kName[] = "マルチリンガル 共通環境設定";

class AboutDialogTest : public client::testing::QtTest {
protected:
    // The interface language outlives a single test, so it goes back to 0 here; otherwise the
    // language set last by one test would carry over into the next.
    void TearDown() override {
        client::SetCurrentUILanguage(0);
        QtTest::TearDown();
    }
};

TEST_F(AboutDialogTest, TheNameTakesTheVersionOfTheProgramFile) {
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        // The built program carries the block; a file without one, or no
        // file at all, leaves the name alone.
        {mv::testing::BuiltFile("TenzoOptions"), std::string(kName) + " (1, 0, 0, 1)"},
        {mv::testing::BuiltFile("mvreg"), kName},
        {"/nonexistent/TenzoOptions", kName},
    };
    // The path is added to the message because two of the three rows expect the same text.
    for (const auto& c : cases) EXPECT_EQ(AboutNameText(kName, c.path), c.text) << c.path;
}

TEST_F(AboutDialogTest, TheBoxShowsIconNameNoticeAndDictionaryCreditInEveryLanguage) {
    for (int language : {client::kUILanguageEnglish, client::kUILanguageJapanese}) {
        client::SetCurrentUILanguage(language);
        CAboutDlg about(nullptr, mv::testing::BuiltFile("TenzoOptions"));
        // Shows that the callback really ran; without it, a box that closed by itself would skip
        // every check inside unnoticed.
        bool seen = false;
        client::testing::WhenModalShows([&](QDialog* dialog) {
            ASSERT_EQ(dialog, &about);
            seen = true;
            // The template name is the unevaluated text: language 1 gives "100+1*10000", not a
            // sum.
            EXPECT_EQ(about.TemplateName(), "100+" + std::to_string(language) + "*10000");
            EXPECT_EQ(about.windowTitle(), "バージョン情報");
            EXPECT_EQ(client::testing::DialogControlText(dialog, 1002), QString::fromUtf8(kName) + " (1, 0, 0, 1)");
            EXPECT_EQ(client::testing::DialogControlText(dialog, kDictionaryCreditText),
                      QString::fromUtf8(client::kDictionaryCredit));
            bool notice = false;
            bool icon = false;
            // The labels are searched without relying on their order or on control numbers, so one
            // match among them is enough for each flag.
            for (const QLabel* label : about.findChildren<QLabel*>()) {
                notice = notice || label->text() == "Copyright (C) Merovance.\nAll rights reserved.";
                icon = icon || label->pixmap().size() == QSize(32, 32);
            }
            EXPECT_TRUE(notice);
            EXPECT_TRUE(icon);
            client::testing::SaveScreenshot(dialog, "options_about_" + std::to_string(language));
            client::testing::ClickDialogButton(dialog, 1);
        });
        // The result is the number of the button clicked in the callback, here 1.
        EXPECT_EQ(about.DoModal(), 1);
        EXPECT_TRUE(seen);
    }
    // Opened again, the version is not added twice.
    CAboutDlg about(nullptr, mv::testing::BuiltFile("TenzoOptions"));
    // The same dialog object is shown twice, so a version appended at each opening would show up
    // as "(1, 0, 0, 1) (1, 0, 0, 1)" in control 1002.
    for (int i = 0; i < 2; ++i) {
        client::testing::WhenModalShows([](QDialog* dialog) { client::testing::ClickDialogButton(dialog, 1); });
        about.DoModal();
    }
    EXPECT_EQ(client::ControlText(about.Control(1002)), QString::fromUtf8(kName) + " (1, 0, 0, 1)");
}

TEST_F(AboutDialogTest, TheProgramsIconsAreItsResources) {
    const struct {
        int number;
        QSize size;
    } cases[] = {{kBigIcon, QSize(32, 32)}, {kSmallIcon, QSize(16, 16)}, {102, QSize()}, {0, QSize()}};
    for (const auto& c : cases) {
        const QPixmap picture = client::ResourceIconPicture(c.number);
        EXPECT_EQ(picture.isNull(), !c.size.isValid()) << c.number;
        if (c.size.isValid()) {
            EXPECT_EQ(picture.size(), c.size) << c.number;
        }
    }
    // One icon built from both numbers must offer both sizes, 32 and 16.
    EXPECT_EQ(client::ResourceIcon({kBigIcon, kSmallIcon}).availableSizes().size(), 2);

    // A picture to look at: both icons eight times their size.
    QPixmap sheet(8 * (32 + 16 + 12), 8 * 32);
    sheet.fill(Qt::lightGray);
    {
        // The inner block ends the painter before the label takes the pixmap, so painting is
        // finished by then.
        QPainter painter(&sheet);
        painter.drawPixmap(QRect(0, 0, 8 * 32, 8 * 32), client::ResourceIconPicture(kBigIcon));
        painter.drawPixmap(QRect(8 * 44, 0, 8 * 16, 8 * 16), client::ResourceIconPicture(kSmallIcon));
    }
    QLabel label;
    label.setPixmap(sheet);
    label.adjustSize();
    client::testing::SaveScreenshot(&label, "options_icons_enlarged");
}

}  // namespace
}  // namespace mv::options
