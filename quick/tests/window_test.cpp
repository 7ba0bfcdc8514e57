/*
 * Drives main windows of the quick translation program under gtest and checks what can be observed
 * from outside: panes, menus, status bar, dialogs, stored preferences and saved files. The common
 * fixture clears the stored settings; a test then writes preferences, builds a window from them,
 * and makes later writes act through ApplyWindowOptions or through a command that reads them. The
 * fixture's doubles stand in for the surroundings: a reference counter, a hot key recorder and a
 * clock that moves when a test moves it. No translation runs, as the window subclass just counts
 * starts and stops. Menus and modal dialogs block their caller, so whatever answers them is set up
 * before the call that opens them.
 */
#include <cstdlib>

#include <QApplication>
#include <QDesktopServices>
#include <QClipboard>
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QScreen>
#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/beep.h"
#include "clientbase/qt/dictionary_credit_label.h"
#include "clientbase/qt/engine_chooser_controls.h"
#include "clientbase/qt/template_dialog.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "clientbase/ui/dictionary_credit.h"
#include "platform/win32/registry.h"
#include "quick/window/about_dialog.h"
#include "quick/window/dropped_text.h"
#include "quick/window/main_window.h"
#include "quick/window/menu_resources.h"
#include "quick/window/text_search.h"
#include "testsupport/temp_dir.h"

namespace mv::quick {
namespace {

using client::testing::SaveScreenshot;

// Holds the balance of references taken and dropped, not the number of calls. Signed, so one drop
// too many shows as -1 instead of wrapping round.
struct Counter : AppReferences {
    void TakeReference() override { ++count; }
    void DropReference() override { --count; }
    int count = 0;
};

// Counts the translation road's calls.
class CountingWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    // Replaces the base class's work, so a start finishes at once and brings no text; tests put
    // translations into the pane themselves with ReplaceAllText.
    void StartTranslation() override { ++starts; }
    void StopTranslation() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// The window lives in the test body or in a derived fixture, so it is destroyed before the
// counter, hot keys and clock it was given. Keep it that way: those members must outlive the
// window.
class QuickWindowTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // Preferences are kept in the registry and would outlive the test that wrote them.
        // Dropping the tree here makes an unwritten preference read as its default.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\TenzoQuick");
        // Some tests end with Japanese set, and the expected texts elsewhere are English, so the
        // language is set back before each test.
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
    }

    // Separate from SetUp so that a test can write preferences before the window reads them. The
    // window comes back with its frame built but not shown, hence with no reference taken for
    // being visible. The clock lambda reads the member at each call, so adding to now is seen by a
    // window that already exists.
    std::unique_ptr<CountingWindow> MakeWindow() {
        auto window = std::make_unique<CountingWindow>(references, &hotKeys, [this] { return now; });
        window->CreateFrame(nullptr);
        return window;
    }

    ViderAvovoPrefFile prefs;
    Counter references;
    RecordingHotKeys hotKeys;
    // Fake tick count in milliseconds. Delays are tested by adding to it, never by waiting, which
    // keeps the boundary checks exact.
    DWORD now = 1000;
};

TEST_F(QuickWindowTest, EmptyKeyGivesTheDefaultWindow) {
    auto window = MakeWindow();
    window->show();
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_TRUE(window->SideBySide());
    EXPECT_EQ(window->ActiveSplitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(window->ActiveSplitter()->widget(0), window->SourcePane());
    EXPECT_TRUE(window->statusBar()->isVisible());
    ASSERT_NE(window->menuWidget(), nullptr);
    EXPECT_EQ(window->menuWidget()->property("menuResource").toInt(), 4126);
    ASSERT_NE(window->TrayIcon(), nullptr);
    EXPECT_EQ(window->TrayIcon()->toolTip(), "TenzoQuick");
    // A virtual key of 0 stands for no binding; the hot key is off unless kUseHotKey is set.
    EXPECT_EQ(hotKeys.Bound(kHotKeyId).virtualKey, 0u);
    EXPECT_EQ(references.count, 1);  // shown
    EXPECT_EQ(window->minimumSize(), QSize(300, 120));
    // Both sides lie below the minimum of 300 by 120, so the window has to stay larger than asked.
    window->resize(100, 50);
    EXPECT_GE(window->width(), 300);
    EXPECT_GE(window->height(), 120);
}

TEST_F(QuickWindowTest, StoredRectangleIsClampedToTheScreen) {
    // Left and width are both far outside any likely screen, so clamping one of them alone would
    // still leave the window partly off it. The top and height are ordinary values.
    prefs.Write(kMainWindowLeft, 5000);
    prefs.Write(kMainWindowTop, 10);
    prefs.Write(kMainWindowWidth, 20000);
    prefs.Write(kMainWindowHeight, 250);
    auto window = MakeWindow();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window->width(), screen.width());
    // QRect::right() is left + width - 1, so the real edge is one further: a screen 800 wide
    // starting at 0 has right() 799 and edge 800.
    EXPECT_LE(window->x() + window->width(), screen.right() + 1);
}

TEST_F(QuickWindowTest, HotKeyFollowsThePreferences) {
    prefs.Write(kUseHotKey, 1);
    auto window = MakeWindow();
    // Only the switch was written, so this is the default combination, Ctrl+Alt+Q (0x51 is the key
    // code of Q).
    EXPECT_EQ(hotKeys.Bound(kHotKeyId), (HotKeyBinding{0x51, MOD_CONTROL | MOD_ALT}));
    // The low byte is the key and the next one the modifiers: 0x451 gives key 0x51 and modifier 4.
    // The window has to translate that 4 into MOD_ALT, which is 1; passed through unchanged it
    // would mean MOD_SHIFT.
    prefs.Write(kHotKey, 0x451);
    window->ApplyWindowOptions();
    EXPECT_EQ(hotKeys.Bound(kHotKeyId), (HotKeyBinding{0x51, MOD_ALT}));
    prefs.Write(kUseHotKey, 0);
    window->ApplyWindowOptions();
    EXPECT_EQ(hotKeys.Bound(kHotKeyId).virtualKey, 0u);
}

TEST_F(QuickWindowTest, StackedLayoutAndSwitchingMovesTheText) {
    // False stacks the panes, which Qt calls a vertical splitter; true puts them side by side in a
    // horizontal one.
    prefs.Write(kUseSplitterHandV, false);
    auto window = MakeWindow();
    window->show();
    EXPECT_EQ(window->ActiveSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(window->ActiveSplitter()->widget(0), window->SourcePane());
    window->SetSourceText(u"Good morning.");
    window->TranslationPane()->ReplaceAllText(u"おはようございます。");
    MainWindowEditView* oldSource = window->SourcePane();
    window->starts = 0;

    prefs.Write(kUseSplitterHandV, true);
    window->ApplyWindowOptions();
    // Switching the layout puts another edit view in place of the old one, so a pane pointer taken
    // before ApplyWindowOptions must be fetched again afterwards. The source text is carried over,
    // while the translation is emptied and marked pending.
    EXPECT_NE(window->SourcePane(), oldSource);
    EXPECT_EQ(window->SourcePane()->Text(), u"Good morning.");
    EXPECT_EQ(window->TranslationPane()->Text(), u"");
    EXPECT_TRUE(window->TranslationPending());
    // The clock has not moved, yet one idle step starts the translation: the typing delay does not
    // apply to text set by the program.
    window->OnIdle();
    EXPECT_EQ(window->starts, 1);
}

TEST_F(QuickWindowTest, HidingTheSourcePaneKeepsTheTranslation) {
    auto window = MakeWindow();
    window->show();
    window->SetSourceText(u"Thank you.");
    window->TranslationPane()->ReplaceAllText(u"ありがとう。");
    prefs.Write(kShowSrcWindow, false);
    window->ApplyWindowOptions();
    // The pane is hidden, not destroyed or emptied: its text is still there when the preference is
    // turned back on below, and the translation stays as it was in both directions.
    EXPECT_FALSE(window->SourcePane()->isVisible());
    EXPECT_EQ(window->GetTranslatedText(), u"ありがとう。");
    EXPECT_FALSE(window->TranslationPane()->Editable());
    SaveScreenshot(window.get(), "quick_translation_only");
    prefs.Write(kShowSrcWindow, true);
    window->ApplyWindowOptions();
    EXPECT_TRUE(window->SourcePane()->isVisible());
    EXPECT_EQ(window->GetTranslatedText(), u"ありがとう。");
    EXPECT_EQ(window->GetSourceText(), u"Thank you.");
}

TEST_F(QuickWindowTest, AppFloatsActsAtOnce) {
    auto window = MakeWindow();
    window->show();
    prefs.Write(kAppFloats, true);
    window->ApplyWindowOptions();
    // Qt hides a top-level widget when its window flags change, so the window has to show itself
    // again. The visibility check guards that step, and the reference check at the end makes sure
    // the hide and show pair leaves the count at 1.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    prefs.Write(kAppFloats, false);
    window->ApplyWindowOptions();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(references.count, 1);  // the flag change is no close
}

TEST_F(QuickWindowTest, TaskBarIconShowsTheHiddenWindow) {
    auto window = MakeWindow();
    ASSERT_NE(window->TrayIcon(), nullptr);
    EXPECT_FALSE(window->isVisible());
    // Emitting the signal stands for a click on the icon. The window was never shown, so this also
    // has to take the reference for being visible.
    emit window->TrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(references.count, 1);
}

TEST_F(QuickWindowTest, MenuBarFollowsAutoTranslateAndShowMenuBar) {
    prefs.Write(kAutoTranslate, 0);
    auto window = MakeWindow();
    // The menu bar resource depends on automatic translation: 4126 when it is on, as by default,
    // and 4127 when it is off.
    EXPECT_EQ(window->menuWidget()->property("menuResource").toInt(), 4127);
    prefs.Write(kShowMenuBar, false);
    window->ApplyWindowOptions();
    // Gives the event loop a turn, so that posted work such as deferred deletion is done before
    // the menu bar is looked for.
    QTest::qWait(1);
    EXPECT_EQ(window->menuWidget(), nullptr);
}

TEST_F(QuickWindowTest, SourceTextFormsAndRepeatedSets) {
    auto window = MakeWindow();
    // Mixes CR LF and a lone CR on purpose. Both become a single \n inside the pane, and both come
    // out as CR LF in the text meant for translation.
    window->SetSourceText(u"a\r\nb\rc");
    EXPECT_EQ(window->SourcePane()->Text(), u"a\nb\nc");
    EXPECT_EQ(window->GetTranslatableText(), u"a\r\nb\r\nc");
    window->OnIdle();
    EXPECT_EQ(window->starts, 1);
    // The pane now holds \n where this argument has \r\n and \r, so the comparison has to be made
    // on texts in the same form. Comparing them raw would start the same translation again.
    window->SetSourceText(u"a\r\nb\rc");  // the same text: nothing
    EXPECT_FALSE(window->TranslationPending());
    window->OnIdle();
    EXPECT_EQ(window->starts, 1);
    // The chunk is cut from the CR LF form and counts both characters of a line break: 3 units are
    // a, \r and \n.
    EXPECT_EQ(window->ReadSourceChunk(3), u"a\r\n");
}

TEST_F(QuickWindowTest, TypingStartsTheTranslationTickCountLater) {
    auto window = MakeWindow();
    window->show();
    window->SourcePane()->setFocus();
    QTest::keyClicks(window->SourcePane(), "Hi");
    // The delay is 750 ms from the last key. Typing ends at 1000, so 1749 is still one too early.
    // The extra key at 1749 moves the due time to 2499: nothing starts at 2498, and the single
    // tick added after that starts the translation.
    now += 749;
    // Not yet due: the idle step sleeps until it is rather than asking again.
    EXPECT_FALSE(window->OnIdle());
    EXPECT_EQ(window->starts, 0);
    QTest::keyClick(window->SourcePane(), Qt::Key_A);  // postpones
    now += 749;
    window->OnIdle();
    EXPECT_EQ(window->starts, 0);
    now += 1;
    window->OnIdle();
    EXPECT_EQ(window->starts, 1);
    EXPECT_FALSE(window->TranslationPending());

    // With automatic translation off, new text is still marked pending, but idle steps leave it
    // alone. That mark remains until something starts the translation.
    prefs.Write(kAutoTranslate, 0);
    window->SetSourceText(u"Other.");
    EXPECT_FALSE(window->OnIdle());
    EXPECT_EQ(window->starts, 1);
    EXPECT_TRUE(window->TranslationPending());
}

// Being visible and being resident each hold one reference, independently of the other. The count
// runs 1 (shown), 2 (resident too), 1 (closed), 2 (revealed), 1 (no longer resident), 0 (closed),
// and at 0 nothing of this window keeps the application alive.
TEST_F(QuickWindowTest, ResidentWindowOnlyHidesAndTogglingRestores) {
    auto window = MakeWindow();
    window->show();
    ASSERT_EQ(references.count, 1);
    window->OnResidentCommand();
    EXPECT_EQ(prefs.Read(kResidentCommand), 1u);
    EXPECT_EQ(references.count, 2);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(references.count, 1);  // the resident reference stays
    window->Reveal();
    EXPECT_EQ(references.count, 2);
    window->OnResidentCommand();
    EXPECT_EQ(prefs.Read(kResidentCommand), 0u);
    EXPECT_EQ(references.count, 1);
    window->close();
    EXPECT_EQ(references.count, 0);
    // Closing is what stores the window's size; the preference had not been written before in this
    // test.
    EXPECT_EQ(prefs.Read(kMainWindowWidth), static_cast<DWORD>(window->width()));
}

TEST_F(QuickWindowTest, ClosingMinimisedKeepsTheStoredRectangle) {
    prefs.Write(kMainWindowWidth, 420);
    auto window = MakeWindow();
    window->show();
    window->resize(500, 400);
    window->showMinimized();
    window->close();
    // Neither the minimised size nor the 500 set before it reaches the preferences: closing from
    // the minimised state leaves the stored 420 alone.
    EXPECT_EQ(prefs.Read(kMainWindowWidth), 420u);
}

TEST_F(QuickWindowTest, HotKeyWithoutPickwellRevealsAndAlerts) {
    auto window = MakeWindow();
    std::string text;
    // Has to be registered before OnHotKey, which does not return until the alert is answered. The
    // visibility check sits inside the callback because the window must already be revealed while
    // the alert is up.
    client::testing::WhenModalShows([&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        text = client::testing::DialogControlText(dialog, 667).toStdString();
        EXPECT_TRUE(window->isVisible());
        client::testing::ClickDialogButton(dialog, 1);
    });
    window->OnHotKey();
    EXPECT_EQ(text, "The Pickwell application was not found.");
}

TEST_F(QuickWindowTest, DropsOfTextFilesAndOddUnicode) {
    auto window = MakeWindow();
    window->show();
    QByteArray odd;
    // Lays the text out as UTF-16 with the low byte first: U+65E5 becomes E5 65 and U+672C becomes
    // 2C 67. With the extra byte below the data is 5 bytes long, and the odd last one has to be
    // dropped, not read as a character or past the end.
    for (char16_t unit : std::u16string(u"日本")) {
        odd.append(static_cast<char>(unit & 0xFF));
        odd.append(static_cast<char>(unit >> 8));
    }
    odd.append('\x41');  // half a character
    EXPECT_EQ(Utf16DropText(odd), u"日本");

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")});
    // A URL list alone does not count as text, so dropping files must leave the source untouched
    // and not insert their paths.
    EXPECT_FALSE(OffersText(files));
    window->SetSourceText(u"kept");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // QMainWindow declares event() protected, while it is public in QObject. The cast gets at it,
    // and the virtual call still ends in the window's own handler.
    static_cast<QObject*>(window.get())->event(&drop);  // as the drag manager delivers it
    EXPECT_EQ(window->GetSourceText(), u"kept");

    QMimeData unicode;
    unicode.setData(kUtf16TextFormat, odd);
    QDropEvent textDrop(QPointF(10, 10), Qt::CopyAction, &unicode, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window.get())->event(&textDrop);
    // A text drop replaces the source: the earlier "kept" is gone, not added to.
    EXPECT_EQ(window->GetSourceText(), u"日本");
}

class PaneTest : public QuickWindowTest {};

TEST_F(PaneTest, TranslationPaneTakesNoInputAndEnablesOnlyCopy) {
    auto window = MakeWindow();
    window->show();
    MainWindowEditView* pane = window->TranslationPane();
    pane->ReplaceAllText(u"翻訳です。");
    pane->setFocus();
    // Puts text on the clipboard so that CanPaste has something to paste. Without it the false
    // expected below could come from an empty clipboard and prove nothing about the pane.
    QApplication::clipboard()->setText("clip");
    QTest::keyClicks(pane, "xyz");
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(pane->Text(), u"翻訳です。");
    struct Case {
        bool selection;
        bool cut, copy, paste, clear;
    };
    // The order matters: the first case relies on nothing being selected yet, and the selection
    // made for the second is not taken back. Copy is the one command that follows the selection
    // here.
    for (const Case& c : {Case{false, false, false, false, false}, Case{true, false, true, false, false}}) {
        if (c.selection) pane->selectAll();
        EXPECT_EQ(pane->CanCut(), c.cut);
        EXPECT_EQ(pane->CanCopy(), c.copy);
        EXPECT_EQ(pane->CanPaste(), c.paste);
        EXPECT_EQ(pane->CanClear(), c.clear);
    }
    EXPECT_EQ(pane->palette().color(QPalette::Base), QColor(223, 223, 223));
    MainWindowEditView* source = window->SourcePane();
    window->SetSourceText(u"Source.");
    source->selectAll();
    // The same commands on the source pane, to show that the refusals above belong to the
    // translation pane and not to the commands as such.
    EXPECT_TRUE(source->CanCut());
    EXPECT_TRUE(source->CanPaste());
    EXPECT_TRUE(source->CanClear());
}

TEST_F(PaneTest, TypingRules) {
    auto window = MakeWindow();
    window->show();
    MainWindowEditView* pane = window->SourcePane();
    pane->setFocus();
    QTest::keyClicks(pane, "ab");
    // Ctrl+B, Ctrl+Q and Escape must leave no character behind. Return and Tab, by contrast, do
    // insert, so the result is ab, a line break, a real tab and c.
    QTest::keyClick(pane, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Escape);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Tab);
    QTest::keyClicks(pane, "c");
    EXPECT_EQ(pane->Text(), u"ab\n\tc");
    EXPECT_EQ(window->GetTranslatableText(), u"ab\r\n\tc");
}

TEST_F(PaneTest, RightClickMovesTheCaretOnlyOutsideTheSelection) {
    auto window = MakeWindow();
    window->show();
    MainWindowEditView* pane = window->SourcePane();
    window->SetSourceText(u"one two three");
    QTextCursor selection = pane->textCursor();
    // Selects "two", positions 4 to 7. A right press at 5 falls inside and must keep the
    // selection, so that a context menu can act on it; one at 0 falls outside and must drop it and
    // move the caret.
    selection.setPosition(4);
    selection.setPosition(7, QTextCursor::KeepAnchor);
    pane->setTextCursor(selection);
    const QRect inside = pane->cursorRect(selection);  // caret at 7, just inside
    QTextCursor at5 = pane->textCursor();
    at5.setPosition(5);
    // The offset of a couple of pixels moves the press off the caret line and onto the character
    // that follows it.
    QTest::mousePress(pane->viewport(), Qt::RightButton, {}, pane->cursorRect(at5).center() + QPoint(2, 0));
    EXPECT_TRUE(pane->textCursor().hasSelection());
    (void)inside;
    QTextCursor at0 = pane->textCursor();
    at0.setPosition(0);
    QTest::mousePress(pane->viewport(), Qt::RightButton, {}, pane->cursorRect(at0).center() + QPoint(1, 0));
    EXPECT_FALSE(pane->textCursor().hasSelection());
    // A press near the boundary may be taken as either side of the first character, so position 0
    // and position 1 both pass.
    EXPECT_LE(pane->textCursor().position(), 1);
}

TEST_F(PaneTest, UndoItemsNameTheEditAndFollowTheHistory) {
    auto window = MakeWindow();
    window->show();
    MainWindowEditView* pane = window->SourcePane();
    pane->setFocus();
    QMenu menu;
    QAction* undo = menu.addAction(QStringLiteral("Undo"));
    // Items are recognised by command id, not by their text. The plain "Undo" and "Redo" given
    // here are replaced at the first update.
    client::SetCommandId(undo, 57643);
    QAction* redo = menu.addAction(QStringLiteral("Redo"));
    client::SetCommandId(redo, 57644);
    // Packs both items into one string, + for enabled and - for disabled, so a single comparison
    // covers text and state. Each call updates the menu first, so it reflects the history at that
    // moment.
    auto texts = [&] {
        window->UpdateCommands(&menu);
        return (undo->isEnabled() ? "+" : "-") + undo->text().toStdString() + "|" + (redo->isEnabled() ? "+" : "-") +
               redo->text().toStdString();
    };
    EXPECT_EQ(texts(), "-&Undo \tCtrl+Z|-Re&do \tCtrl+R");
    QTest::keyClicks(pane, "some words");
    EXPECT_EQ(texts(), "+&Undo Typing\tCtrl+Z|-Re&do \tCtrl+R");
    pane->selectAll();
    pane->Cut();
    EXPECT_EQ(texts(), "+&Undo Cut\tCtrl+Z|-Re&do \tCtrl+R");
    // Undoing the cut moves its name to the redo item and brings the typing back as the next thing
    // to undo. The paste that follows is a new edit, which throws the redo step away.
    pane->Undo();
    EXPECT_EQ(texts(), "+&Undo Typing\tCtrl+Z|+Re&do Cut\tCtrl+R");
    pane->Paste();
    // The paste was made while English was set but is named in Japanese, so the wording is chosen
    // when the menu is updated, not when the edit is recorded.
    client::SetCurrentUILanguage(client::kUILanguageJapanese);
    EXPECT_EQ(texts(), "+貼り付けを元に戻す(&U) \tCtrl+Z|-繰り返す(&D) \tCtrl+R");
}

TEST_F(PaneTest, UndoAfterTheFocusCameBackUndoesOnlyTheNewTyping) {
    auto window = MakeWindow();
    window->show();
    MainWindowEditView* pane = window->SourcePane();
    pane->setFocus();
    QTest::keyClicks(pane, "old ");
    // Text documents in Qt merge neighbouring typing into one undo step. Losing and regaining the
    // focus has to end that step; otherwise the first Undo would remove "old new" at once instead
    // of leaving "old ".
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(pane, &out);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(pane, &in);
    QTest::keyClicks(pane, "new");
    pane->Undo();
    EXPECT_EQ(pane->Text(), u"old ");
    pane->Undo();
    EXPECT_EQ(pane->Text(), u"");
    pane->Redo();
    EXPECT_EQ(pane->Text(), u"old ");
    // Each focus loss closes the step before it, so the 15 letters are separate steps, up to 16
    // with the redone "old ". The count below has to stop at exactly kUndoLevels, which shows that
    // the history is capped.
    for (int i = 0; i < 15; ++i) {
        QApplication::sendEvent(pane, &out);
        QTest::keyClicks(pane, "x");
    }
    int undos = 0;
    while (pane->CanUndo()) {
        pane->Undo();
        ++undos;
    }
    EXPECT_EQ(undos, MainWindowEditView::kUndoLevels);
}

TEST_F(QuickWindowTest, ScreenshotsOfBothLayoutsInBothLanguages) {
    for (int language : {client::kUILanguageEnglish, client::kUILanguageJapanese}) {
        client::SetCurrentUILanguage(language);
        for (bool sideBySide : {true, false}) {
            prefs.Write(kUseSplitterHandV, sideBySide);
            // Each pass builds its own window with its own counter, as the preference and language
            // have to be in place before the frame is created. Language and layout both enter the
            // picture's name, so the four do not overwrite one another.
            Counter references2;
            CountingWindow window(references2, &hotKeys);
            window.CreateFrame(nullptr);
            window.resize(520, 320);
            window.show();
            window.SetSourceText(u"The weather is nice today.\nLet's go for a walk.");
            window.TranslationPane()->ReplaceAllText(u"今日は天気が良いです。\n散歩に行きましょう。");
            QTest::qWait(20);
            SaveScreenshot(&window, std::string("quick_main_window_") + (language ? "ja" : "en") +
                                        (sideBySide ? "_side" : "_stacked"));
        }
    }
}


// ---------------------------------------------------------------- commands

struct ClearCase {
    // Printed through SCOPED_TRACE, so a failure inside the loop says which case it came from.
    const char* name;
    bool focusTranslation;
    // Hides the source pane, and the translation pane is then the one cleared, whatever
    // focusTranslation says.
    bool translationOnly;
};

TEST_F(QuickWindowTest, ClearAllEmptiesOnlyThePaneItClears) {
    for (const ClearCase& c : {ClearCase{"focus in the source", false, false},
                               ClearCase{"focus in the translation", true, false},
                               ClearCase{"translation pane alone", false, true}}) {
        SCOPED_TRACE(c.name);
        prefs.Write(kShowSrcWindow, !c.translationOnly);
        auto window = MakeWindow();
        window->show();
        // Focus counts only in the active window, and it is what decides which pane gets cleared.
        // The events processed below let both changes settle before the command runs.
        QApplication::setActiveWindow(window.get());
        window->SetSourceText(u"Source.");
        window->TranslationPane()->ReplaceAllText(u"訳。");
        // Unlike SetSourceText, this is an edit made through the cursor and goes into the undo
        // history. It gives the later CanUndo check on the source pane something that must have
        // been removed.
        window->SourcePane()->insertPlainText(" More.");  // something to undo
        MainWindowEditView* cleared = c.translationOnly || c.focusTranslation ? window->TranslationPane()
                                                                             : window->SourcePane();
        cleared->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(window->CanClearAll());
        const int stops = window->stops;
        window->OnCommand(5013);
        // Clearing has to stop a running translation first, or its result could arrive in a pane
        // just emptied. The number of stops is left open; at least one is required.
        EXPECT_LT(stops, window->stops);
        EXPECT_TRUE(cleared->Text().empty());
        EXPECT_FALSE(cleared->CanUndo());
        // False although the other pane may still hold text: the command looks only at the pane it
        // would clear.
        EXPECT_FALSE(window->CanClearAll());
        if (!c.translationOnly) {
            MainWindowEditView* other = cleared == window->SourcePane() ? window->TranslationPane() : window->SourcePane();
            EXPECT_FALSE(other->Text().empty());
        }
        EXPECT_TRUE(window->SentenceRecords().empty());
    }
}

TEST_F(QuickWindowTest, TheAcceleratorTableActsOnTheWindow) {
    auto window = MakeWindow();
    window->show();
    QApplication::setActiveWindow(window.get());
    window->SourcePane()->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(window->SourcePane(), "Hello.");
    // Ctrl+T does not wait for the typing delay. The clock has not moved since the keys, yet the
    // translation starts at once and nothing stays pending to start it a second time.
    QTest::keyClick(window->SourcePane(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(1, window->starts);
    EXPECT_FALSE(window->TranslationPending());
    QTest::keyClick(window->SourcePane(), Qt::Key_F6);
    EXPECT_TRUE(window->TranslationPane()->hasFocus());
    QTest::keyClick(window->TranslationPane(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(window->SourcePane()->hasFocus());
    // Ctrl+K acts on the pane that has the focus, which Shift+F6 has just returned to the source.
    QTest::keyClick(window->SourcePane(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(u"", window->SourcePane()->Text());
}

TEST_F(QuickWindowTest, TheTaskBarMenuItemsFollowThePreferences) {
    auto window = MakeWindow();
    for (int language : {0, 1, 2}) {
        for (DWORD useHotKey : {0u, 1u}) {
            prefs.Write(kUseHotKey, useHotKey);
            QMenu menu;
            // The menu is loaded in an explicit language, while UpdateCommands takes the current
            // one, so both are set to the same value before the text is compared.
            ASSERT_TRUE(LoadPopupMenu(&menu, kMenuTaskBarIcon, language));
            client::SetCurrentUILanguage(language);
            window->UpdateCommands(&menu);
            QString text;
            for (QAction* action : menu.actions()) {
                // Looked up by command id, since the text is the thing under test. If the item is
                // missing, text stays empty and the comparison fails.
                if (client::CommandId(action) == 5011) text = action->text();
            }
            const char* expected[2][3] = {
                {"Add Hot &Key...", "ホットキー設定(&K)...", "Agregar &Tecla de acceso rápido(K)..."},
                {"Edit Hot &Key...", "ホットキー変更(&K)...", "Editar &Tecla de acceso rápido(K)..."}};
            // The first index is the preference: 0 offers to add a hot key, 1 to edit the one in
            // use. The second is the language number.
            EXPECT_EQ(QString::fromUtf8(expected[useHotKey][language]), text) << language;
        }
    }
    client::SetCurrentUILanguage(client::kUILanguageEnglish);
    // 5007 toggles WindowPinned, 5008 switches the icon off for later starts.
    EXPECT_TRUE(prefs.Read(kWindowPinned));
    window->OnCommand(5007);
    EXPECT_FALSE(prefs.Read(kWindowPinned));
    window->OnCommand(5007);
    EXPECT_TRUE(prefs.Read(kWindowPinned));
    window->OnCommand(5008);
    EXPECT_FALSE(prefs.Read(kTaskBarIcon));
    window->show();
    window->OnCommand(5009);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QuickWindowTest, AClickOnTheIconCentresTheWindowOnlyWhenNotPinned) {
    auto window = MakeWindow();
    window->show();
    window->move(3, 4);
    QApplication::processEvents();
    const QPoint pinned = window->pos();
    ASSERT_NE(nullptr, window->TrayIcon());
    emit window->TrayIcon()->activated(QSystemTrayIcon::Trigger);
    // A click on the icon of a pinned window must not move it. The position is read back from the
    // window instead of assuming (3, 4), as the platform may place it differently.
    EXPECT_EQ(pinned, window->pos());
    prefs.Write(kWindowPinned, false);
    emit window->TrayIcon()->activated(QSystemTrayIcon::Trigger);
    const QRect area = window->screen()->availableGeometry();
    // Two pixels of slack cover rounding when the window's size and the screen's have different
    // parity.
    EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 2);
}

TEST_F(QuickWindowTest, TheTaskBarMenuOffersTheEnginePopupInPlaceOfItsPlaceholder) {
    auto window = MakeWindow();
    window->show();
    QStringList items;
    bool placeholder = false;
    // ShowTaskBarMenu holds the test until the menu closes, so the inspection has to come from a
    // timer that fires inside the menu's own event loop. Closing the menu there is what lets the
    // call return.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            items << action->text();
            if (action->menu()) {
                // Looks one level down too, because 5200 is the placeholder in the submenu that
                // the engine pop-up has to replace.
                for (QAction* inner : action->menu()->actions()) placeholder |= client::CommandId(inner) == 5200;
            }
        }
        menu->close();
    });
    window->ShowTaskBarMenu(QPoint(10, 10));
    EXPECT_TRUE(items.contains("Translation Engine"));
    EXPECT_FALSE(placeholder);

    // Nothing while the options sheet is open.
    items.clear();
    window->optionsSheetOpen = true;
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            items << "shown";
            menu->close();
        }
    });
    window->ShowTaskBarMenu(QPoint(10, 10));
    // No menu is expected, so the call returns at once and the 50 ms timer is still waiting.
    // Staying here for 100 ms lets it fire while the locals it captured by reference still exist,
    // and gives a menu shown by mistake the chance to be noticed.
    QTest::qWait(100);
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(QuickWindowTest, ScreenshotsOfTheTaskBarMenu) {
    auto window = MakeWindow();
    window->show();
    for (int language : {client::kUILanguageEnglish, client::kUILanguageJapanese}) {
        client::SetCurrentUILanguage(language);
        int shown = 0;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            ++shown;
            EXPECT_GE(menu->actions().size(), 5);
            SaveScreenshot(menu, std::string("quick_tray_menu_") + (language ? "ja" : "en"));
            menu->close();
        });
        window->ShowTaskBarMenu(QPoint(10, 10));
        // Without this count a menu that never appeared would go unnoticed, since the lambda then
        // returns before its checks and the picture.
        EXPECT_EQ(shown, 1) << language;
    }
}

// The window system has no system menu to extend: its entries are a pop-up
// of the status bar's context menu, named after the window.
TEST_F(QuickWindowTest, TheStatusBarMenuCarriesTheSystemEntries) {
    auto window = MakeWindow();
    window->show();
    const struct {
        int language;
        QStringList entries;
    } cases[] = {
        {client::kUILanguageEnglish,
         {"Edit &TenzoQuick Options...", "Edit &Shared Options...", "", "Resi&dent", "", "&Help", "&About TenzoQuick..."}},
        {client::kUILanguageJapanese,
         {"クイック翻訳の環境設定(&Q)...", "共通環境設定(&F)...", "", "常駐する(&D)", "", "ヘルプ(&H)", "バージョン情報(&A)..."}},
    };
    DWORD resident = 0;
    for (const auto& c : cases) {
        client::SetCurrentUILanguage(c.language);
        // Each pass chooses Resident once and so flips it: 1 after the English pass, 0 after the
        // Japanese one. That is why the reference count is back at 1, for the visible window
        // alone, after the loop.
        resident = 1 - resident;
        QStringList entries;
        QString title;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || menu->actions().size() != 1 || !menu->actions().front()->menu()) return;
            title = menu->actions().front()->text();
            QMenu* system = menu->actions().front()->menu();
            // Separators have no text, so they appear as the empty strings in the expected lists
            // and their places are checked as well.
            for (QAction* action : system->actions()) entries << action->text();
            // Resident, chosen from it with the keys, acts as the system command does.
            menu->setActiveAction(menu->actions().front());
            // Opens the submenu from the keyboard before an item in it is made active; Return then
            // triggers that item as a user's choice would.
            QTest::keyClick(menu, Qt::Key_Right);
            for (QAction* action : system->actions()) {
                if (client::CommandId(action) == ID_SYS_RESIDENT) system->setActiveAction(action);
            }
            QTest::keyClick(system, Qt::Key_Return);
            menu->close();
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), window->statusBar()->mapToGlobal(QPoint(5, 5)));
        // Delivered synchronously: the status bar shows its menu within this call, which comes
        // back after the timer has closed it. The title and entries are therefore filled in by the
        // next line.
        QApplication::sendEvent(window->statusBar(), &click);
        EXPECT_EQ(title, window->windowTitle());
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(prefs.Read(kResidentCommand), resident);
    }
    client::SetCurrentUILanguage(client::kUILanguageEnglish);
    EXPECT_EQ(references.count, 1);

    // Switched off by an automation client: no menu.
    window->showSysMenu = false;
    bool shown = false;
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = true;
            menu->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), window->statusBar()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window->statusBar(), &click);
    QTest::qWait(100);
    EXPECT_FALSE(shown);
}

// Takes over file URLs for as long as it lives, so nothing is opened on the desktop and the paths
// can be compared. Qt finds the slot by the name given as a string, so renaming Open compiles but
// stops the recording. The destructor has to unregister it, or Qt would be left with a handler for
// a dead object.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
    std::vector<std::string> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

TEST_F(QuickWindowTest, CommandHelpOpensTheHelpFileAnAutomationClientSet) {
    testing::TempDir dir;
    auto window = MakeWindow();
    window->show();
    QApplication::setActiveWindow(window.get());
    UrlRecorder recorder;
    const std::string manual = (dir / "manual").string();
    // Set without an extension. The command tries the path with .chm first and falls back to
    // index.htm in the folder of that name, so creating manual.chm between the two calls changes
    // what is opened.
    window->helpFilePath = manual;
    window->OnCommand(57670);  // no manual.chm: the folder's index page
    testing::WriteFile(dir / "manual.chm", "help");
    // F1 must reach the same command through the accelerators; the second entry in the recorder
    // comes from it.
    QTest::keyClick(window->SourcePane(), Qt::Key_F1);
    const std::vector<std::string> expected = {manual + "/index.htm", manual + ".chm"};
    EXPECT_EQ(recorder.opened, expected);
}

}  // namespace
}  // namespace mv::quick

namespace mv::quick {
namespace {

// Save As through the window: the chosen name picks the writer, the layout
// preference the table, the interface language the title and the warning.
class QuickSaveAsTest : public QuickWindowTest {
protected:
    void SetUp() override {
        QuickWindowTest::SetUp();
        window = MakeWindow();
        // Stands in for the file chooser and the warning box, neither of which could be answered
        // here. The chooser returns whatever chosen holds at that moment, and an empty path means
        // Cancel. Warnings are kept as caption|text.
        window->SetSaveAsDialogs(
            [this](QWidget*) {
                ++dialogs;
                return chosen;
            },
            [this](const std::string& text, const std::string& caption) { warnings.push_back(caption + "|" + text); });
    }

    std::unique_ptr<CountingWindow> window;
    testing::TempDir dir;
    std::filesystem::path chosen;
    int dialogs = 0;
    std::vector<std::string> warnings;
};

TEST_F(QuickSaveAsTest, TheNameChoosesTheWriterAndCancelWritesNothing) {
    window->SetSourceText(u"a < b & c\nnext");
    // The upper-case extension still has to select the HTML writer.
    chosen = dir / "page.HTML";
    window->OnCommand(57604);
    const std::string page = testing::ReadFile(chosen);
    EXPECT_NE(std::string::npos, page.find("<title>TenzoQuick</title>"));
    // The markup characters are escaped, the line break in the source becomes <br>, and the line
    // itself ends in CR LF.
    EXPECT_NE(std::string::npos, page.find("    a &lt; b &amp; c<br>next\r\n"));
    EXPECT_NE(std::string::npos, page.find("<td width=\"50%\" valign=\"top\">"));
    EXPECT_EQ(std::string::npos, page.find("<font"));  // no engine, no faces

    for (const char* name : {"plain.txt", "letter.doc", "bare"}) {
        chosen = dir / name;
        window->OnCommand(57604);
        // Anything but an HTML name gets UTF-16, low byte first, after the FF FE mark. The text is
        // 19 units: 9 for the first line, 2 for its break, 4 for "next" and 4 for two closing
        // breaks, so 2 + 38 = 40 bytes. The length is given because the zero bytes would end a C
        // string, and the literal is split because \xFE would otherwise swallow the a as another
        // hex digit.
        EXPECT_EQ(testing::ReadFile(chosen), std::string("\xFF\xFE" "a\0 \0<\0 \0b\0 \0&\0 \0c\0\r\0\n\0n\0e\0x\0t\0"
                                                         "\r\0\n\0\r\0\n\0", 40)) << name;
    }

    chosen.clear();
    window->OnCommand(57604);
    // One HTML page, three plain files and the cancelled try. The dialog is asked each time, and
    // cancelling is not an error, so no warning follows.
    EXPECT_EQ(dialogs, 5);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(QuickSaveAsTest, StackedJapaneseAndAnUnwritablePlace) {
    client::SetCurrentUILanguage(client::kUILanguageJapanese);
    // Written after SetUp built the window, and ApplyWindowOptions is not called. The saved page
    // is stacked and Japanese all the same, so both are looked up when saving.
    prefs.Write(kUseSplitterHandV, false);
    chosen = dir / "page.htm";
    window->OnCommand(57604);
    const std::string page = testing::ReadFile(chosen);
    EXPECT_NE(std::string::npos, page.find("<title>マルチリンガル クイック翻訳</title>"));
    EXPECT_NE(std::string::npos, page.find("<td width=\"100%\" height=\"0\">"));

    // The folder does not exist, so the file cannot be created. The failure has to end in exactly
    // one warning for each try, worded in the language set at the time.
    chosen = dir / "missing" / "page.htm";
    window->OnCommand(57604);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "マルチリンガル クイック翻訳|ファイルの書き込みに失敗しました。");
    client::SetCurrentUILanguage(client::kUILanguageEnglish);
    window->OnCommand(57604);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], "TenzoQuick|Write Error.");
}

}  // namespace
}  // namespace mv::quick

namespace mv::quick {
namespace {

TEST(QuickAboutTest, TheNameCarriesTheFileVersionWhenThereIsOne) {
    const std::string name = "マルチリンガル クイック翻訳";
    // The environment can name another build folder at run time; without it the one compiled in is
    // used.
    const char* built = std::getenv("MV_BINARY_DIR");
    EXPECT_EQ(AboutNameText(std::string(built ? built : MV_BINARY_DIR) + "/bin/TenzoQuick"), name + " (1,0,5,82)");
    testing::TempDir dir;
    testing::WriteFile(dir / "plain", "no version block here");
    EXPECT_EQ(AboutNameText((dir / "plain").string()), name);
    // A file without version data and a file that is not there give the same answer, the bare
    // name, with no empty brackets and no failure.
    EXPECT_EQ(AboutNameText((dir / "missing").string()), name);
}

TEST_F(QuickWindowTest, TheAboutCommandShowsTheRunningProgramsVersionAndTheDictionaryCredit) {
    auto window = MakeWindow();
    for (int language : {client::kUILanguageEnglish, client::kUILanguageJapanese}) {
        client::SetCurrentUILanguage(language);
        std::string name;
        std::string credit;
        client::testing::WhenModalShows([&](QDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            // The title is the same Japanese text in both passes; only the interface language
            // changes.
            EXPECT_EQ(dialog->windowTitle().toStdString(), "バージョン情報");
            // Controls are found by object names built from their ids. A missing one leaves its
            // string empty, which the comparisons after the command then report, so the callback
            // need not fail by itself.
            if (auto* label = dialog->findChild<QLabel*>("control1002")) name = label->text().toStdString();
            if (auto* label = dialog->findChild<QLabel*>(client::kDictionaryCreditLabel)) {
                credit = label->text().toStdString();
            }
            SaveScreenshot(dialog, language == client::kUILanguageJapanese ? "quick_about_ja" : "quick_about_en");
            if (auto* ok = dialog->findChild<QAbstractButton*>("control1")) QTest::mouseClick(ok, Qt::LeftButton);
        });
        window->OnCommand(57664);
        // Differs from the numbers expected for bin/TenzoQuick above, because the dialog reads the
        // version of the program that is running, here the test itself.
        EXPECT_EQ(name, "マルチリンガル クイック翻訳 (2,1,0,7)");
        EXPECT_EQ(credit, client::kDictionaryCredit);
    }
}

}  // namespace
}  // namespace mv::quick

namespace mv::quick {
namespace {

TEST_F(QuickWindowTest, StatusBarShowsIdleTextEngineStateAndCommandDescriptions) {
    const struct {
        int language;
        const char* idle;
        const char* state;
        const char* chooserTip;
        const char* saveAs;
    } cases[] = {
        {client::kUILanguageEnglish, "For Help, press F1", "No Translation Engine", "Choose Translation Engine",
         "Save the active document with a new name"},
        {client::kUILanguageJapanese, "\u3000", "翻訳エンジンアンロード", "翻訳方向の選択", "編集中文書を新しい名前で保存します"},
    };
    for (const auto& c : cases) {
        client::SetCurrentUILanguage(c.language);
        // Built anew in each pass, after the language is set, so that the status bar and its
        // chooser start out in that language.
        auto window = MakeWindow();
        // The idle step puts the idle text and the engine state into the status bar, so the checks
        // come after it. In Japanese the idle text is a single ideographic space, not an empty
        // string.
        window->OnIdle();
        QStatusBar* bar = window->statusBar();
        EXPECT_EQ(bar->currentMessage().toStdString(), c.idle);
        auto* pane = bar->findChild<QLabel*>("pane23402");
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->text().toStdString(), c.state);
        ASSERT_NE(window->ChooserStatusBar()->ChooserButton(), nullptr);
        EXPECT_EQ(window->ChooserStatusBar()->ChooserButton()->toolTip().toStdString(), c.chooserTip);

        QMenu menu;
        QAction* saveAs = menu.addAction(QStringLiteral("Save As"));
        client::SetCommandId(saveAs, 57604);
        QAction* pair = menu.addAction(QStringLiteral("English to Japanese"));
        // An id with no description of its own, used to see what the status bar does for such an
        // item.
        client::SetCommandId(pair, 1234);
        window->UpdateCommands(&menu);
        EXPECT_EQ(saveAs->statusTip().toStdString(), c.saveAs);
        // Sends the window the status tip event that Qt sends when a menu item is highlighted.
        saveAs->showStatusText(window.get());
        EXPECT_EQ(bar->currentMessage().toStdString(), c.saveAs);
        pair->showStatusText(window.get());  // no prompt: back to the idle text
        EXPECT_EQ(bar->currentMessage().toStdString(), c.idle);

        window->show();
        // Showing the window brings further events, and none of them may wipe the idle text.
        QApplication::processEvents();
        EXPECT_EQ(bar->currentMessage().toStdString(), c.idle);
        SaveScreenshot(window.get(), c.language == client::kUILanguageJapanese ? "quick_status_ja" : "quick_status_en");
    }
}

}  // namespace
}  // namespace mv::quick

namespace mv::quick {
namespace {

// Find and replace in a pane, with the alerts they show.
class PaneSearchTest : public QuickWindowTest {
protected:
    // The pane needs the focus because the window passes find commands on to the focused pane. The
    // beep handler replaces the sound with a count.
    void SetUp() override {
        QuickWindowTest::SetUp();
        window = MakeWindow();
        window->show();
        pane = window->SourcePane();
        pane->setFocus();
        client::SetBeepHandler([this](client::BeepKind) { ++beeps; });
    }
    void TearDown() override {
        // The handler captured this fixture, so it has to go before the fixture does. The window
        // is then destroyed while the base fixture is still set up.
        client::SetBeepHandler({});
        window.reset();
        QuickWindowTest::TearDown();
    }
    // Find commands take no arguments and read what to look for from the preferences, so this has
    // to run before OnFindCommand, ReplaceOnce or ReplaceAll. The two flags left false are whole
    // words and match case.
    void Search(std::u16string findText, bool wrap) {
        SaveSearchParameters(prefs, SearchParameters{std::move(findText), wrap, false, false});
    }
    // The caret ends up at to, with the anchor at from. Equal values just place the caret and
    // select nothing.
    void Select(int from, int to) {
        QTextCursor cursor(pane->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        pane->setTextCursor(cursor);
    }
    std::pair<int, int> Selection() const {
        return {pane->textCursor().selectionStart(), pane->textCursor().selectionEnd()};
    }
    // Runs a command that shows an alert and answers it (unchecking the box
    // when asked); the alert's text.
    std::string AlertOf(int command, bool uncheck = false, int button = 1) {
        std::string text;
        client::testing::WhenModalShows([&](QDialog* dialog) {
            // Called without a dialog, this leaves text empty, so the caller's comparison fails
            // with a readable message.
            if (!dialog) return;
            text = client::testing::DialogControlText(dialog, 667).toStdString();
            auto* templated = dynamic_cast<client::TemplateDialog*>(dialog);
            // Clicks near the left edge, where the box itself is drawn, as the middle of a wide
            // control may lie beyond its label.
            if (uncheck && templated) QTest::mouseClick(templated->Control(1001), Qt::LeftButton, {}, QPoint(5, 5));
            client::testing::ClickDialogButton(dialog, button);
        });
        pane->OnFindCommand(command);
        return text;
    }

    std::unique_ptr<CountingWindow> window;
    MainWindowEditView* pane = nullptr;
    int beeps = 0;
};

TEST_F(PaneSearchTest, FindAgainSelectsTheNextMatchOrSaysWhyNot) {
    pane->ReplaceAllText(u"abc x ABC y abc");
    Search(u"abc", true);
    Select(0, 0);
    // Matches of abc, ignoring case, lie at 0-3, 6-9 and 12-15. From caret 0 the search accepts
    // the one right there; the next call goes on from the end of the selection and finds ABC.
    pane->OnFindCommand(6002);
    EXPECT_EQ(Selection(), std::make_pair(0, 3));
    window->OnCommand(6002);  // the window hands it to the focused pane
    EXPECT_EQ(Selection(), std::make_pair(6, 9));

    Search(u"x", true);  // the only match, already selected
    Select(4, 5);
    // Wrapping round comes back to the match already selected. That is reported as no other
    // occurrence, in different words from a text that does not occur at all, and the selection
    // stays.
    EXPECT_EQ(AlertOf(6002), "Cannot find another occurrence of the string 'x'");
    EXPECT_EQ(Selection(), std::make_pair(4, 5));

    Search(u"abc", false);  // stop at end, caret past the last match
    Select(15, 15);
    EXPECT_EQ(AlertOf(6002), "Cannot find the string 'abc'");
    EXPECT_EQ(Selection(), std::make_pair(15, 15));
}

TEST_F(PaneSearchTest, TheNotFoundAlertCanBeSwitchedOffToABeep) {
    pane->ReplaceAllText(u"text");
    Search(u"zz", true);
    EXPECT_EQ(AlertOf(6002, true, 2), "Cannot find the string 'zz'");  // Cancel writes nothing
    // A value the preference would not have by accident. ReadDWord must report that nothing is
    // stored, although the box was unchecked before Cancel.
    DWORD stored = 7;
    EXPECT_FALSE(prefs.ReadDWord("FindWordNotFoundAlertNotification", stored));
    EXPECT_EQ(AlertOf(6002, true, 1), "Cannot find the string 'zz'");  // unchecked and OK: 0
    EXPECT_FALSE(prefs.Read(kFindWordNotFoundAlertNotification));
    pane->OnFindCommand(6002);  // no alert: a modal one would block here
    // Exactly one: the two searches that showed an alert did not beep through this handler as
    // well.
    EXPECT_EQ(beeps, 1);
}

TEST_F(PaneSearchTest, SelectionBecomesTheFindTextAndTheFlagsStay) {
    SaveSearchParameters(prefs, SearchParameters{u"old", false, true, true});
    pane->ReplaceAllText(u"pick 語句 here");
    Select(5, 7);
    // Copies the selection, 5 to 7, into the stored find text. All three flags must survive, so
    // the stored set is changed in part and not replaced by defaults.
    pane->OnFindCommand(6003);
    const SearchParameters stored = ReadSearchParameters(prefs);
    EXPECT_EQ(stored.findText, u"語句");
    EXPECT_FALSE(stored.wrapAtEnd);
    EXPECT_TRUE(stored.wholeWordsOnly);
    EXPECT_TRUE(stored.matchCase);
}

TEST_F(PaneSearchTest, TheFindDialogKeepsTypedTextOnCancelAndFlagsOnlyAtOk) {
    SaveSearchParameters(prefs, SearchParameters{u"old", true, true, false});
    pane->ReplaceAllText(u"one new two new");
    // Starts as true, the wrong answer, so the check below also fails if the callback never got as
    // far as reading the button.
    bool findEnabledWhenEmpty = true;
    client::testing::WhenModalShows([&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        auto* templated = dynamic_cast<client::TemplateDialog*>(dialog);
        auto* edit = qobject_cast<QLineEdit*>(templated->Control(1006));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), "old");
        EXPECT_TRUE(templated->Controls().IsChecked(1004));
        edit->clear();
        findEnabledWhenEmpty = templated->Control(1)->isEnabled();
        QTest::keyClicks(edit, "new");
        templated->Controls().SetChecked(1004, false);
        client::testing::ClickDialogButton(dialog, 2);
    });
    pane->OnFindCommand(6001);
    EXPECT_FALSE(findEnabledWhenEmpty);
    SearchParameters stored = ReadSearchParameters(prefs);
    // The two halves of the dialog are stored at different times: the text typed is kept even
    // after Cancel, while the box unchecked in the same dialog is not.
    EXPECT_EQ(stored.findText, u"new");
    EXPECT_TRUE(stored.wholeWordsOnly);  // Cancel keeps the flags

    for (int language : {client::kUILanguageEnglish, client::kUILanguageJapanese}) {
        client::SetCurrentUILanguage(language);
        // Puts the caret back to the start so that both passes find the same match, the first
        // "new" at 4 to 7. Otherwise the second pass would go on to the next one.
        Select(0, 0);
        client::testing::WhenModalShows([&](QDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            auto* templated = dynamic_cast<client::TemplateDialog*>(dialog);
            templated->Controls().SetChecked(1005, true);
            SaveScreenshot(dialog, language == client::kUILanguageJapanese ? "quick_find_ja" : "quick_find_en");
            client::testing::ClickDialogButton(dialog, 1);
        });
        pane->OnFindCommand(6001);
        EXPECT_EQ(Selection(), std::make_pair(4, 7));
        stored = ReadSearchParameters(prefs);
        // Checking 1005 means stop at the end, the opposite of the stored wrapAtEnd, so the value
        // is inverted on the way. Whole words is still true from before, since the first dialog
        // was cancelled.
        EXPECT_FALSE(stored.wrapAtEnd);
        EXPECT_TRUE(stored.wholeWordsOnly);
    }
}

TEST_F(PaneSearchTest, TheReplaceDialogActsAtOnceAndStoresTheParameters) {
    pane->ReplaceAllText(u"aaaa bb");
    // The caret stands inside the run of a's, from where "aa" cannot be found going forward.
    // Replace All has to start from the beginning of the text to get both pairs.
    Select(3, 3);
    std::u16string afterAll, afterReplace;
    bool buttonsEnabledWhenEmpty = true;
    client::testing::WhenModalShows([&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        auto* templated = dynamic_cast<client::TemplateDialog*>(dialog);
        auto* find = qobject_cast<QLineEdit*>(templated->Control(1006));
        auto* replacement = qobject_cast<QLineEdit*>(templated->Control(1007));
        ASSERT_TRUE(find && replacement);
        // Nothing is selected or stored at this point, so the find field is empty and both buttons
        // must be off.
        buttonsEnabledWhenEmpty = templated->Control(1001)->isEnabled() || templated->Control(1009)->isEnabled();
        QTest::keyClicks(find, "aa");
        QTest::keyClicks(replacement, "a");
        SaveScreenshot(dialog, "quick_replace_en");
        // 1009 replaces all matches and 1008 a single one. Neither closes the dialog, so the pane
        // is read between the clicks, and button 2 ends it. "aaaa bb" becomes "aa bb", then "aa
        // a".
        client::testing::ClickDialogButton(dialog, 1009);
        afterAll = pane->Text();
        find->setText(QStringLiteral("bb"));
        client::testing::ClickDialogButton(dialog, 1008);
        afterReplace = pane->Text();
        client::testing::ClickDialogButton(dialog, 2);
    });
    pane->OnFindCommand(6004);
    EXPECT_FALSE(buttonsEnabledWhenEmpty);
    EXPECT_EQ(afterAll, u"aa bb");
    EXPECT_EQ(afterReplace, u"aa a");
    // The last text searched for is stored, although the dialog was closed with button 2.
    EXPECT_EQ(ReadSearchParameters(prefs).findText, u"bb");
}

TEST_F(PaneSearchTest, ReplaceOnceAndReplaceAll) {
    pane->ReplaceAllText(u"aa bb aa");
    Search(u"aa", true);
    Select(6, 8);  // a selected match is replaced first
    EXPECT_TRUE(pane->ReplaceOnce(u"cc"));
    EXPECT_EQ(pane->Text(), u"aa bb cc");
    // The selection is the text just put in. It does not jump to the "aa" at the start, although
    // wrapping is on.
    EXPECT_EQ(Selection(), std::make_pair(6, 8));

    pane->ReplaceAllText(u"aaaa");
    Select(2, 2);  // starts at the beginning whatever the caret
    EXPECT_TRUE(pane->ReplaceAll(u"a"));
    EXPECT_EQ(pane->Text(), u"aa");
    // Two pairs become two letters, and the second replacement, 1 to 2, is left selected.
    EXPECT_EQ(Selection(), std::make_pair(1, 2));
    // One undo restores both replacements, so ReplaceAll has to record them as a single step.
    pane->Undo();
    EXPECT_EQ(pane->Text(), u"aaaa");

    Search(u"a", true);
    // The replacement contains the text searched for. The search must go on after what it
    // inserted, or it would find its own output without end; 4 letters become 8.
    EXPECT_TRUE(pane->ReplaceAll(u"aa"));
    EXPECT_EQ(pane->Text(), u"aaaaaaaa");

    Search(u"zz", true);
    std::string text;
    client::testing::WhenModalShows([&](QDialog* dialog) {
        if (!dialog) return;
        text = client::testing::DialogControlText(dialog, 667).toStdString();
        client::testing::ClickDialogButton(dialog, 1);
    });
    // Returns false after the alert has been answered, so the callback had to be in place before
    // the call.
    EXPECT_FALSE(pane->ReplaceAll(u"y"));
    EXPECT_EQ(text, "Cannot find the string 'zz'");
}

}  // namespace
}  // namespace mv::quick

#include "window_test.moc"
