// The six small dialogs, offscreen, with screenshots; the removal box and the
// context-menu command also through the document.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/component_list.h"
#include "addinsetup/dialogs/addin_dialogs.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "clientbase/qt/dictionary_credit_label.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/ui/dictionary_credit.h"
#include "examples/applet/applet_reporter.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::client::testing::SaveScreenshot;
namespace fs = std::filesystem;

// Fixture for the dialog tests. Offer and OfferThree write menu entries into the registry, from
// which a CIEMenuExtList is then loaded; Lines and Enabled read back what a dialog shows.
// reporter_ gathers the message boxes raised during a test, so their number and text can be
// checked afterwards.
class AddinDialogsTest : public mv::client::testing::QtTest {
protected:
    void Offer(const std::string& progID, int n, const std::string& text, int order, int isDefault) {
        if (n == 0) {
            const auto server = temp_ / (progID + ".bin");
            mv::testing::WriteFile(server, "x");
            RegisterClass(progID, HostClassId(progID), server.string());
        }
        const std::string key = std::string(kComponentRoot) + "\\" + progID + "\\MenuExt" + std::to_string(n);
        WriteString(HKEY_LOCAL_MACHINE, key, "Text", text);
        WriteString(HKEY_LOCAL_MACHINE, key, "Script", "res://x/" + std::to_string(order));
        WriteDword(HKEY_LOCAL_MACHINE, key, "Order", static_cast<DWORD>(order));
        WriteDword(HKEY_LOCAL_MACHINE, key, "Default", static_cast<DWORD>(isDefault));
    }
    // Two entries with Default 1 and one with Default 0. The reset step depends on this split: the
    // first two have to return to the registered list and the third has to stay available.
    void OfferThree() {
        Offer("Bar.App", 0, "翻訳（横）バーで翻訳", 50, 1);
        Offer("Bar.App", 1, "翻訳（縦）バーで翻訳", 60, 1);
        Offer("Browser.App", 0, "例文ブラウザ", 110, 0);
    }
    // Returns the rows as shown, marker included, so one comparison covers text, order and count.
    static QStringList Lines(QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
    static bool Enabled(AddinDialogBase& dialog, int id) { return dialog.Control(id)->isEnabled(); }

    mv::testing::TempDir temp_;
    mv::applet::testing::RecordingReporter reporter_;
};

// The blocks share one dialog and one entry list, and each starts from the state the block before
// it left, so they can't be reordered. Checks go against both the widgets and the list, because
// the dialog works on the caller's entries.
TEST_F(AddinDialogsTest, ContextMenuDialog) {
    OfferThree();
    CIEMenuExtList entries;
    entries.LoadComponentEntries();
    entries.ReadRegisteredEntries();
    entries.BuildAvailableList();
    CIEContextMenuDlg dialog(entries, nullptr);
    dialog.show();
    auto* registered = dialog.Registered();
    auto* available = dialog.Available();
    {
        SCOPED_TRACE("nothing registered: only the marker, selected");
        // The marker is a row of the widget but no entry of the list: after two adds the widget
        // has three rows while RegisteredCount() gives 2.
        EXPECT_EQ(Lines(registered), QStringList{"------------"});
        EXPECT_EQ(registered->currentRow(), 0);
        EXPECT_FALSE(Enabled(dialog, 1044));
        EXPECT_FALSE(Enabled(dialog, 1054));
        EXPECT_FALSE(Enabled(dialog, 1056));
        EXPECT_TRUE(Enabled(dialog, 1046));
        SaveScreenshot(&dialog, "addinsetup_dialog_139");
    }
    {
        SCOPED_TRACE("a double click on the marker removes nothing");
        // Item views take mouse events on their viewport, so the click is sent there, at the
        // centre of the marker's row.
        QTest::mouseDClick(registered->viewport(), Qt::LeftButton, {}, registered->visualItemRect(registered->item(0)).center());
        EXPECT_EQ(Lines(registered), QStringList{"------------"});
        EXPECT_EQ(available->count(), 3);
    }
    {
        SCOPED_TRACE("add inserts before the marker and keeps the order of repeated adds");
        // No row is chosen between the two calls, so the dialog itself has to select the next
        // available entry after an add. The second entry has to land in row 1, below the first and
        // above the marker.
        dialog.OnAdd();
        dialog.OnAdd();
        EXPECT_EQ(Lines(registered), (QStringList{"翻訳（横）バーで翻訳", "翻訳（縦）バーで翻訳", "------------"}));
        EXPECT_EQ(entries.RegisteredCount(), 2);
        SCOPED_TRACE("adding the last one selects nothing more and disables add");
        dialog.OnAdd();
        EXPECT_EQ(available->count(), 0);
        EXPECT_FALSE(Enabled(dialog, 1046));
        EXPECT_EQ(*entries.RegisteredText(2), "例文ブラウザ");
    }
    {
        SCOPED_TRACE("up, down and remove");
        // Row 1 is the middle one of three entries, so it can move both ways.
        registered->setCurrentRow(1);
        EXPECT_TRUE(Enabled(dialog, 1054));
        EXPECT_TRUE(Enabled(dialog, 1056));
        // The selection follows the moved entry from row 1 to row 0. That is why up (1054) is then
        // disabled, and why the following OnDown moves the same entry back without a new
        // selection.
        dialog.OnUp();
        EXPECT_EQ(*entries.RegisteredText(0), "翻訳（縦）バーで翻訳");
        EXPECT_EQ(registered->currentRow(), 0);
        EXPECT_FALSE(Enabled(dialog, 1054));
        dialog.OnDown();
        EXPECT_EQ(*entries.RegisteredText(0), "翻訳（横）バーで翻訳");
        // Row 2 holds the last entry and row 3 the marker. Down (1056) is disabled although a row
        // follows, because an entry can't pass the marker.
        registered->setCurrentRow(2);
        EXPECT_FALSE(Enabled(dialog, 1056));
        dialog.OnRemove();
        EXPECT_EQ(Lines(available), QStringList{"例文ブラウザ"});
        EXPECT_EQ(available->currentRow(), 0);
        EXPECT_EQ(entries.RegisteredCount(), 2);
    }
    {
        SCOPED_TRACE("reset restores the defaults");
        // Takes out a default entry first, so that the reset has something to bring back, at its
        // old place in row 0.
        registered->setCurrentRow(0);
        dialog.OnRemove();
        dialog.OnReset();
        EXPECT_EQ(Lines(registered), (QStringList{"翻訳（横）バーで翻訳", "翻訳（縦）バーで翻訳", "------------"}));
        EXPECT_EQ(Lines(available), QStringList{"例文ブラウザ"});
    }
}

// Each block sets one dialog up, changes or accepts it, and reads the answer through its accessor
// after it has closed.
TEST_F(AddinDialogsTest, SmallDialogsAnswer) {
    {
        CCopyUserDataDlg copy(nullptr);
        copy.show();
        SaveScreenshot(&copy, "addinsetup_dialog_165");
        // Goes through the real button, control 1, whereas the next block calls accept() directly.
        QTest::mouseClick(static_cast<QPushButton*>(copy.Control(1)), Qt::LeftButton);
        EXPECT_EQ(copy.result(), QDialog::Accepted);
        EXPECT_TRUE(copy.overwriteExisting());
    }
    {
        CCopyUserDataDlg copy(nullptr);
        // The box has the opposite sense of the accessor: unchecked gives overwriteExisting()
        // true, checked gives false.
        static_cast<QCheckBox*>(copy.Control(1088))->setChecked(true);
        copy.accept();
        EXPECT_FALSE(copy.overwriteExisting());
    }
    {
        CPanelStartDlg panel(true, nullptr);
        panel.show();
        SaveScreenshot(&panel, "addinsetup_dialog_151");
        EXPECT_TRUE(static_cast<QCheckBox*>(panel.Control(1073))->isChecked());
        // The constructor argument true has checked the box. Clearing it before accept() shows
        // that the answer comes from the box and not from that argument.
        static_cast<QCheckBox*>(panel.Control(1073))->setChecked(false);
        panel.accept();
        EXPECT_FALSE(panel.startWithTools());
    }
    {
        CRunningAppsDlg running({"メール英和翻訳", "例文ブラウザ"}, nullptr);
        running.show();
        SaveScreenshot(&running, "addinsetup_dialog_148");
        auto* list = static_cast<QListWidget*>(running.Control(1058));
        EXPECT_EQ(Lines(list), (QStringList{"メール英和翻訳", "例文ブラウザ"}));
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    }
    {
        CAboutDlg about("テンゾ英和！ルリズ翻訳", nullptr);
        about.show();
        SaveScreenshot(&about, "addinsetup_dialog_100");
        // Control ids count per dialog: 1056 is this label here, but the down button in the
        // context-menu dialog.
        EXPECT_EQ(static_cast<QLabel*>(about.Control(1056))->text(), QString("テンゾ英和！ルリズ翻訳"));
        const auto* credit = about.findChild<QLabel*>(client::kDictionaryCreditLabel);
        ASSERT_NE(credit, nullptr);
        EXPECT_EQ(credit->text(), QString::fromUtf8(client::kDictionaryCredit));
        // A child widget counts as visible only once its window is shown, so this check needs the
        // show() above.
        EXPECT_TRUE(credit->isVisible());
    }
}

// Both blocks use one document. It holds a pointer to sources, so filling the lists in the second
// block makes the host run without building the document again. sources is declared first and
// therefore outlives the document.
TEST_F(AddinDialogsTest, RemovalBoxWaitsHalfASecondOrClosesAtOnceWhileTheHostRuns) {
    ListedSources sources;
    CPiloAddinSetupDoc::Setup setup;
    setup.places = HostPlaces{};
    setup.running = &sources;
    CPiloAddinSetupDoc doc(std::move(setup));
    {
        CRemovingAddinDlg box(doc, 17, nullptr);
        // DoModal blocks in its own event loop, so the screenshot comes from a timer started
        // beforehand. 100 ms falls well inside the half second the box stays open.
        QTimer::singleShot(100, [&box] {
            if (box.isVisible()) SaveScreenshot(&box, "addinsetup_dialog_141");
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(box.DoModal(), kDialogOk);
        // The limit is 50 ms short of the half second because a coarse Qt timer may fire up to 5%
        // early, here at 475 ms.
        EXPECT_GE(clock.elapsed(), 450);
        EXPECT_TRUE(box.removed());
    }
    {
        sources.titles = {"Inbox - Mozilla Thunderbird"};
        sources.images = {"/usr/lib/thunderbird/thunderbird"};
        CRemovingAddinDlg box(doc, 3, nullptr);
        QElapsedTimer clock;
        clock.start();
        // The box also ends with kDialogOk when nothing was removed. A caller has to ask removed()
        // to tell the two outcomes apart.
        EXPECT_EQ(box.DoModal(), kDialogOk);
        EXPECT_LT(clock.elapsed(), 300);
        EXPECT_FALSE(box.removed());
        // The reporter isn't cleared between the blocks, so a count of one also shows that the
        // successful removal raised no message.
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(20014));
    }
}

}  // namespace
}  // namespace mv::addinsetup

namespace mv::addinsetup {
namespace {

// The folder dialog of a new user data root, through the document: it opens
// on the current root without its trailing separator ("/" keeps it), and the
// root chosen again changes nothing.
TEST_F(AddinDialogsTest, FolderDialogOpensOnTheCurrentRoot) {
    fs::create_directories(temp_ / "users");
    // The root as stored and the folder the dialog has to open on. "/" consists of nothing but its
    // separator, so stripping it would leave an empty path.
    const struct {
        std::string root;
        std::string opensOn;
    } cases[] = {
        {"/", "/"},
        {(temp_ / "users").string() + "/", (temp_ / "users").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", c.root);
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        ListedSources sources;
        setup.running = &sources;
        CPiloAddinSetupDoc doc(std::move(setup));
        QtAddinDialogs dialogs(nullptr);
        doc.SetDialogs(&dialogs);
        QString openedOn;
        QString title;
        QStringList labels;
        // ChangeUserDataFolder() doesn't return before its modal dialog closes, so the dialog is
        // inspected and accepted from a timer started beforehand. The results go into the locals
        // above; if no file dialog is up, they stay empty and the checks below fail.
        QTimer::singleShot(200, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            openedOn = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            for (auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::Accept, QFileDialog::Reject})
                labels << dialog->labelText(label);
            SaveScreenshot(dialog, "addinsetup_dialog_folder");
            dialog->selectFile(dialog->directory().absolutePath());
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual and still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        });
        EXPECT_EQ(doc.ChangeUserDataFolder(), 1);
        EXPECT_EQ(openedOn.toStdString(), c.opensOn);
        EXPECT_EQ(title.toStdString(), LoadAddinString(131));
        // Its own labels speak the manager's language, not Qt's English.
        ASSERT_EQ(labels.size(), 4);
        for (const QString& label : labels) {
            // Kana and kanji lie above U+3000, while an English label such as "Look in" stays far
            // below. One such character is enough, since a translated label may also contain Latin
            // letters or punctuation.
            EXPECT_TRUE(std::any_of(label.begin(), label.end(), [](QChar c) { return c.unicode() >= 0x3000; }))
                << label.toStdString();
        }
        std::string root;
        ReadBoundedString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", 4096, root);
        // The dialog gives the folder without the trailing separator, yet the stored text has to
        // keep it: choosing the same folder must not rewrite the value.
        EXPECT_EQ(root, c.root);
    }
}

}  // namespace
}  // namespace mv::addinsetup
