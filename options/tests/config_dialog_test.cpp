// The modeless sheet: its own buttons, its position between runs, and what
// OK and Cancel leave in the font preferences.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/qt/window_utilities.h"
#include "options/addin_options.h"
#include "options/config_dialog.h"
#include "options/tenzo_options_info.h"
#include "options/tests/recording_office_suite.h"
#include "platform/win32/registry.h"

namespace mv::options {
namespace {

// Opens one of the application's preference files by name. Read returns 0xFFFFFFFF for an entry
// that does not exist, which the cases use to show that nothing was written.
class Preferences : public client::PrefFile {
public:
    explicit Preferences(const char* file) { SetLocation("Merovance", kApplicationName, file); }
    DWORD Read(const std::string& name) {
        DWORD value = 0xFFFFFFFF;
        ReadDWord(name.c_str(), value);
        return value;
    }
};

// What the applet object does with the sheet's news.
class RecordingOwner : public ConfigDialogOwner {
public:
    // Counts up on show and down on hide, so a sheet that reports each change once is back at 0
    // when hidden.
    void SheetVisibilityChanged(bool visible) override { shown += visible ? 1 : -1; }
    // The sheet only reports how it was closed; saving and hiding are the owner's part. Without
    // this the sheet would stay on the screen after OK or Cancel. Pages are saved before the hide,
    // and only for OK.
    void OwnerClosed(bool cancelled) override {
        closes.push_back(cancelled);
        if (!cancelled) sheet->SaveAllPages();
        sheet->hide();
    }
    ConfigDialog* sheet = nullptr;
    int shown = 0;
    std::vector<bool> closes;
};

// The vector stays empty for a language whose font was never stored, which is how the cases tell a
// saved font from a dropped one.
std::vector<BYTE> Stored(const char* language) {
    std::vector<BYTE> bytes;
    client::MVPrefsFile_FontPrefs().ReadBinary(language, bytes);
    return bytes;
}

class ConfigDialogTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        client::SetCurrentUILanguage(0);
        // The font page lists both vectors one after the other: English is row 0, Japanese row 1
        // and Korean row 2. The row numbers used in the cases depend on this order.
        sheet_ = std::make_unique<ConfigDialog>(&owner_, [] {
            return std::make_pair(std::vector<std::string>{"English", "Japanese"},
                                  std::vector<std::string>{"Korean"});
        });
        // Sheet and owner need each other, so the pointer can be set only once the sheet exists.
        // It must be there before anything closes the sheet, since OwnerClosed uses it without a
        // check.
        owner_.sheet = sheet_.get();
        sheet_->OnInitDialog();
    }
    void TearDown() override {
        sheet_.reset();
        QtTest::TearDown();
    }
    // Leaves Japanese selected with an edited size that is not yet stored. It is stored when
    // another language is selected or when the pages are saved.
    void ChangeJapaneseFont() {
        auto& page = static_cast<FontOptions&>(*sheet_->Page(0));
        page.LanguageList()->setCurrentRow(1);
        // findText returns -1 if the list has no "24", which would clear the selection. Choosing
        // the entry in code is not a user's choice, so the handler is called directly afterwards.
        page.SizeList()->setCurrentIndex(page.SizeList()->findText("24"));
        page.OnSizeChanged();
    }

    // Members are built in this order and destroyed in reverse, so the info object and the owner
    // are there for as long as the sheet that works with them.
    TenzoOptionsInfo info_;
    RecordingOwner owner_;
    std::unique_ptr<ConfigDialog> sheet_;
};

TEST_F(ConfigDialogTest, ItsOwnButtonsSitInTheLowerRightCorner) {
    sheet_->show();
    EXPECT_EQ(owner_.shown, 1);
    EXPECT_TRUE(sheet_->IsModeless());
    const QRect client = sheet_->rect();
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge. The
    // same goes for bottom() below.
    int right = client.right() + 1 - ConfigDialog::kButtonMargin;
    // Walks from right to left: 9 sits in the corner, then 2, then 1, each kButtonStep further
    // left.
    for (int id : {9, 2, 1}) {
        const QPushButton* button = sheet_->Button(id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(80, 24)) << id;
        EXPECT_EQ(button->geometry().bottom() + 1, client.bottom() + 1 - 7) << id;
        EXPECT_EQ(button->geometry().right() + 1, right) << id;
        EXPECT_TRUE(button->isVisible());
        right -= ConfigDialog::kButtonStep;
    }
    EXPECT_EQ(sheet_->Button(2)->text(), "Cancel");
    EXPECT_EQ(sheet_->windowTitle(), "Tenzo Ruriz Shared Options Editor");
    client::testing::SaveScreenshot(sheet_.get(), "options_sheet_fonts_en");
}

// The window system keeps its own system menu; the sheet's additions open
// as its context menu.
TEST_F(ConfigDialogTest, TheSystemMenuOpensTheAboutBox) {
    const struct {
        int language;
        QString entry;
    } entries[] = {{0, "&About Tenzo Ruriz Shared Options..."}, {1, "バージョン情報(&A)..."}};
    for (const auto& e : entries) {
        client::SetCurrentUILanguage(e.language);
        // Makes a sheet of its own for each language, because sheet_ was built while the language
        // was still 0. Nothing closes this one, so it can do without an owner.
        ConfigDialog sheet(nullptr, [] { return std::make_pair(std::vector<std::string>{}, std::vector<std::string>{}); });
        const QList<QAction*> actions = sheet.SystemMenu()->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_TRUE(actions[0]->isSeparator());
        EXPECT_EQ(actions[1]->text(), e.entry);
        EXPECT_EQ(client::CommandId(actions[1]), ConfigDialog::kAboutCommand);
    }
    client::SetCurrentUILanguage(0);
    // The sheet's icons: 32 and 16 pixels.
    EXPECT_EQ(sheet_->windowIcon().availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));

    sheet_->show();
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing. 31 & 0xFFF0 is 16 and opens the About box like 16 does, while 32 stays 32 and
    // does not. In the same way 0xF063 becomes 0xF060 and cancels.
    const struct {
        int command;
        bool opensAbout;
        bool cancels;
    } commands[] = {{16, true, false}, {31, true, false}, {32, false, false}, {0xF120, false, false},
                    {0xF060, false, true}, {0xF063, false, true}};
    for (const auto& c : commands) {
        owner_.closes.clear();
        // The cancelling rows hide the sheet through the owner, so it is shown again for every
        // row.
        sheet_->show();
        std::string opened;
        // Armed only when a dialog is expected. In the other rows opened stays empty, which the
        // check below relies on.
        if (c.opensAbout) {
            client::testing::WhenModalShows([&](QDialog* dialog) {
                if (auto* about = dynamic_cast<client::TemplateDialog*>(dialog)) opened = about->TemplateName();
                if (dialog) client::testing::ClickDialogButton(dialog, 1);
            });
        }
        // True means the sheet dealt with the command itself. The rows that neither open the box
        // nor cancel, such as 32 and 0xF120, must return false.
        EXPECT_EQ(sheet_->OnSysCommand(c.command), c.opensAbout || c.cancels) << c.command;
        EXPECT_EQ(opened, c.opensAbout ? "100+0*10000" : "") << c.command;
        EXPECT_EQ(owner_.closes, c.cancels ? std::vector<bool>{true} : std::vector<bool>{}) << c.command;
    }

    // Choosing the entry in the menu goes the same way.
    sheet_->show();
    std::string opened;
    client::testing::WhenModalShows([&](QDialog* dialog) {
        if (auto* about = dynamic_cast<client::TemplateDialog*>(dialog)) opened = about->TemplateName();
        if (dialog) client::testing::ClickDialogButton(dialog, 1);
    });
    sheet_->SystemMenu()->actions()[1]->trigger();
    EXPECT_EQ(opened, "100+0*10000");
}

TEST_F(ConfigDialogTest, CancelKeepsTheFontsOfLanguagesAlreadyLeft) {
    sheet_->show();
    ChangeJapaneseFont();
    // Selecting Korean is the step that writes the Japanese font; Cancel does not take it back.
    // The size change that follows belongs to Korean, which is still selected when Cancel is
    // pressed.
    static_cast<FontOptions&>(*sheet_->Page(0)).LanguageList()->setCurrentRow(2);
    static_cast<FontOptions&>(*sheet_->Page(0)).SizeList()->setCurrentIndex(0);
    static_cast<FontOptions&>(*sheet_->Page(0)).OnSizeChanged();
    sheet_->Button(2)->click();
    EXPECT_EQ(owner_.closes, std::vector<bool>{true});
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(owner_.shown, 0) << "hiding gives back what showing took";
    EXPECT_EQ(Stored("Japanese").size(), 60u) << "written when it was left";
    EXPECT_TRUE(Stored("Korean").empty()) << "the font being edited goes with Cancel";
}

TEST_F(ConfigDialogTest, OkSavesThePagesAndRemembersPlaceAndPage) {
    sheet_->show();
    ChangeJapaneseFont();
    sheet_->move(40, 50);
    // Japanese is still selected here, so its font has not been written by leaving it. It reaches
    // the store through OwnerClosed(false) and SaveAllPages.
    sheet_->Button(1)->click();
    EXPECT_EQ(owner_.closes, std::vector<bool>{false});
    EXPECT_EQ(Stored("Japanese").size(), 60u);
    Preferences preferences("Preferences");
    // Compared with the frame's actual position and not with 40 and 50, since the window system
    // may place the sheet elsewhere.
    EXPECT_EQ(preferences.Read("ProxyPrefs_WindowTop"), static_cast<DWORD>(sheet_->frameGeometry().top()));
    EXPECT_EQ(preferences.Read("ProxyPrefs_WindowLeft"), static_cast<DWORD>(sheet_->frameGeometry().left()));
    Preferences pages("PropertyPage");
    EXPECT_EQ(pages.Read("TenzoOptions_TotalPages"), 2u);
    EXPECT_EQ(pages.Read("TenzoOptions_ActivePageIndex"), 0u);

    // A minimised sheet leaves the stored place alone.
    preferences.WriteInt("ProxyPrefs_WindowTop", 77);
    sheet_->showMinimized();
    // The stored top was set to 77 by hand just before, a value the sheet would hardly write
    // itself, so a place saved while minimised would show up here.
    sheet_->OnCancel();
    EXPECT_EQ(preferences.Read("ProxyPrefs_WindowTop"), 77u);
}

TEST_F(ConfigDialogTest, OkWithTheAddinPageNeverShownSavesTheFontsOnly) {
    sheet_->show();
    ChangeJapaneseFont();
    sheet_->Button(1)->click();
    EXPECT_EQ(Stored("Japanese").size(), 60u);
    // Saving must not initialise a page the user never opened. Otherwise its box could write
    // markers, and these have to stay absent, not merely 0.
    EXPECT_FALSE(sheet_->Page(1)->IsInitialised());
    Preferences installed("Installed");
    for (const char* marker : {"Word2003", "Word2002", "Word2000"}) EXPECT_EQ(installed.Read(marker), 0xFFFFFFFFu);
}

// The second page in both interface languages, over a word processor whose
// 2003 version is installed.
TEST_F(ConfigDialogTest, TheAddinPageIsTheSecondPage) {
    // The language is set before the sheet is built, so each pass gets a new suite, owner and
    // sheet. The registry values are simply written again, because RegCreateKeyExA opens a key
    // that already exists.
    for (int language : {0, 1}) {
        client::SetCurrentUILanguage(language);
        auto office = std::make_shared<testing::RecordingOfficeSuite>();
        office->servers["Writer.7"] = "/opt/office/program/soffice";
        office->installKeys.insert(WordVersions()[0].installKey);
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\ProgIDInformation", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        // The sizes count the terminating null: 8 characters and 1 for "Writer.7", 4 and 1 for
        // "w.so".
        RegSetValueExA(key, "Word2003ProgID", 0, REG_SZ, reinterpret_cast<const BYTE*>("Writer.7"), 9);
        RegCloseKey(key);
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\FileInformation", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, "Word2003", 0, REG_SZ, reinterpret_cast<const BYTE*>("w.so"), 5);
        RegCloseKey(key);

        // Declared before the sheet, so it is destroyed after it and the sheet's pointer stays
        // valid to the end.
        RecordingOwner owner;
        ConfigDialog sheet(&owner, [] { return std::make_pair(std::vector<std::string>{"English"},
                                                              std::vector<std::string>{}); }, office);
        owner.sheet = &sheet;
        sheet.OnInitDialog();
        sheet.show();
        ASSERT_EQ(sheet.PageCount(), 2);
        // Opening the page is what initialises it; until then its check box would not reflect the
        // registry and the suite.
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto& page = static_cast<AddinOptions&>(*sheet.Page(1));
        EXPECT_EQ(page.Title(), language == 1 ? "アドイン" : "Addins");
        ASSERT_NE(page.UseBox(), nullptr);
        // The word processor is found but no add-in is registered for it, so the box can be used
        // and is off.
        EXPECT_TRUE(page.UseBox()->isEnabled());
        EXPECT_FALSE(page.UseBox()->isChecked());
        EXPECT_EQ(page.UseBox()->text(),
                  language == 1 ? "LibreOffice Writer アドインを使用する" : "LibreOffice Writer Add-in");
        client::testing::SaveScreenshot(&sheet, language == 1 ? "options_sheet_addins_ja" : "options_sheet_addins_en");
        sheet.Button(2)->click();
        Preferences pages("PropertyPage");
        // The active page is remembered after Cancel as well, not just after OK.
        EXPECT_EQ(pages.Read("TenzoOptions_ActivePageIndex"), 1u);
    }
}

}  // namespace
}  // namespace mv::options
