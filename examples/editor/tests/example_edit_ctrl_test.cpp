// The editor's text field: byte limits on typing and pasting, plain paste,
// the input method closed near the limit, and the context menu.

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include "examples/editor/tests/qt_test_application.h"

#include "examples/applet/qt/example_edit_ctrl.h"

namespace mv::examples {
namespace {

// Notes each requested state instead of switching a real input method, so calls.back() is the
// state last asked for.
class RecordingInputMethod final : public InputMethodSwitch {
public:
    void SetOpen(QWidget*, bool open) override { calls.push_back(open); }
    std::vector<bool> calls;
};

class EditCtrl : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureQApplication(); }
    void SetUp() override {
        field.SetBeep([this] { ++beeps; });
        field.SetInputMethodSwitch(&ims);
        field.SetCommandSink([this](UINT command) { commands.push_back(command); });
        field.SetTextLimit(64);
    }
    // setPlainText also clears the undo history and puts the caret at the start, so the caret is
    // moved to the end, where the tests type and paste.
    void Fill(const QString& text) {
        field.setPlainText(text);
        field.moveCursor(QTextCursor::End);
    }
    // A null string puts data without any text on the clipboard, which differs from an empty text.
    // The clipboard takes ownership of the data object, so it is not deleted here.
    void Paste(const QString& clipboard) {
        auto* data = new QMimeData;
        if (!clipboard.isNull()) data->setText(clipboard);
        QApplication::clipboard()->setMimeData(data);
        field.PasteText();
    }

    ExampleEditCtrl field{-1, true};
    RecordingInputMethod ims;
    int beeps = 0;
    std::vector<UINT> commands;
};

TEST_F(EditCtrl, PasteCutsToTheLimitAsOneUndoStep) {
    struct Case {
        QString before;
        long limit;
        bool selectAll;
        QString clipboard;
        QString after;
        int beeps;
    };
    const QString x62(62, 'x'), x63(63, 'x'), x2048(2048, 'e');
    // Limits count code page 932 bytes, and 和 takes two. From 62 of 64 one of three fits; from 63
    // none does, as half a character is never pasted. Selected text counts as free room, so a full
    // field of 2048 takes the 100 letters without a beep. Hangul has no code there and turns into
    // a question mark, also without a beep.
    const Case cases[] = {
        {x62, 64, false, QString::fromUtf8("和和和"), x62 + QString::fromUtf8("和"), 1},
        {x63, 64, false, QString::fromUtf8("和"), x63, 1},
        {x2048, 2048, true, QString(100, 'n'), QString(100, 'n'), 0},
        {"", 64, false, QString::fromUtf8("a한b"), "a?b", 0},
        {"", 64, false, "one\ntwo", "one", 0},  // a title stops at its first line break
    };
    for (const Case& c : cases) {
        field.SetTextLimit(c.limit);
        Fill(c.before);
        if (c.selectAll) field.selectAll();
        beeps = 0;
        Paste(c.clipboard);
        EXPECT_EQ(field.toPlainText(), c.after) << c.clipboard.toStdString();
        EXPECT_EQ(beeps, c.beeps);
        // One undo must bring back the old text, including a replaced selection. Where nothing was
        // pasted it has nothing to take back, because Fill cleared the history.
        field.undo();
        EXPECT_EQ(field.toPlainText(), c.before);
    }
    // No text on the clipboard: paste is grayed.
    Paste(QString());
    std::unique_ptr<QMenu> menu(field.CreateContextMenu());
    for (QAction* action : menu->actions()) {
        if (action->data().toUInt() == ID_EDIT_PASTE_TEXT) {
            EXPECT_FALSE(action->isEnabled());
        }
    }
}

TEST_F(EditCtrl, TypingKeepsWithinTheLimit) {
    // A second field that accepts line breaks, unlike the title in the fixture. Both count into
    // the same beeps, which is set to zero before each key.
    ExampleEditCtrl text(0, false);
    text.SetBeep([this] { ++beeps; });
    struct Case {
        ExampleEditCtrl* field;
        long limit;
        QString before;
        int selectBack;  // characters selected before the caret
        std::function<void(QWidget*)> key;
        QString after;
        int beeps;
    };
    auto typeA = [](QWidget* w) { QTest::keyClicks(w, "a"); };
    auto backspace = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Backspace); };
    auto enter = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); };
    auto typeA2 = [](QWidget* w) {
        // Key code 0 with only a text delivers a character that has no key of its own.
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("あ"));
        QApplication::sendEvent(w, &event);
    };
    auto typeHangul = [](QWidget* w) {
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("한"));
        QApplication::sendEvent(w, &event);
    };
    const QString x64(64, 'x'), x62(62, 'x');
    // A full field still accepts Backspace, and a two-byte あ over two selected letters: 64 - 2 + 2
    // = 64. Enter at 2047 would need two bytes and reach 2049, so it is refused. Typed Hangul is
    // refused with a beep even in an empty field, while pasted Hangul becomes a question mark.
    const Case cases[] = {
        {&field, 64, x64, 0, typeA, x64, 1},
        {&field, 64, x64, 0, backspace, QString(63, 'x'), 0},
        {&field, 64, x64, 2, typeA2, x62 + QString::fromUtf8("あ"), 0},
        {&text, 2048, QString(2047, 'e'), 0, enter, QString(2047, 'e'), 1},
        {&field, 64, "", 0, typeHangul, "", 1},
    };
    for (const Case& c : cases) {
        c.field->SetTextLimit(c.limit);
        c.field->setPlainText(c.before);
        c.field->moveCursor(QTextCursor::End);
        for (int i = 0; i < c.selectBack; ++i) c.field->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
        beeps = 0;
        c.key(c.field);
        EXPECT_EQ(c.field->toPlainText(), c.after);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(EditCtrl, EnterInATitleNeverBreaksTheLineAndBeepsOnlyAtTheCap) {
    struct Case {
        int before;      // bytes in the title (limit 64)
        int selectBack;  // characters selected before the caret
        int beeps;
    };
    // Enter counts as CR LF, two bytes.
    for (const Case& c : {Case{0, 0, 0}, Case{62, 0, 0}, Case{63, 0, 1}, Case{64, 0, 1}, Case{64, 2, 0}}) {
        const QString before(c.before, 'x');
        Fill(before);
        for (int i = 0; i < c.selectBack; ++i) field.moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
        beeps = 0;
        // Both the main and the keypad Enter are pressed, hence twice the beeps. The first must
        // leave text and selection alone, or the second would start from another state.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&field, key);
        EXPECT_EQ(field.toPlainText(), before) << c.before;
        EXPECT_EQ(field.blockCount(), 1);
        EXPECT_EQ(beeps, 2 * c.beeps) << c.before << " bytes, " << c.selectBack << " selected";
        EXPECT_EQ(field.textCursor().selectedText().size(), c.selectBack);
    }
}

TEST_F(EditCtrl, TheInputMethodClosesNearTheLimit) {
    Fill(QString(62, 'x'));
    QTest::keyClicks(&field, "a");
    // With 63 of 64 bytes used, one is free, too few for a two-byte character.
    ASSERT_EQ(field.Length(), 63u);
    // Drops the calls made while typing, so the check sees only what the Left key causes. That key
    // changes no text, so the state must be set on caret moves too.
    ims.calls.clear();
    QTest::keyClick(&field, Qt::Key_Left);
    ASSERT_FALSE(ims.calls.empty());
    EXPECT_FALSE(ims.calls.back());
}

TEST_F(EditCtrl, ContextMenu) {
    // The first argument decides which font command the last menu entry sends: 2 gives the memo's,
    // 1 the English one.
    ExampleEditCtrl memo(2, false), english(1, false);
    for (ExampleEditCtrl* f : {&memo, &english}) {
        f->SetCommandSink([this](UINT command) { commands.push_back(command); });
        std::unique_ptr<QMenu> menu(f->CreateContextMenu());
        menu->actions().back()->trigger();
    }
    EXPECT_EQ(commands, (std::vector<UINT>{ID_FONT_MEMO, ID_FONT_ENGLISH}));
    {
        // The fixture's field is a title, so its last entry, the font, is grayed. The first entry,
        // cut, is grayed because nothing is selected.
        std::unique_ptr<QMenu> menu(field.CreateContextMenu());
        EXPECT_FALSE(menu->actions().back()->isEnabled()) << "a title has no font";
        EXPECT_FALSE(menu->actions().front()->isEnabled()) << "cut without a selection";
    }
    // Delete without a selection takes the character after the caret.
    Fill("abc");
    field.moveCursor(QTextCursor::Start);
    field.ClearSelection();
    EXPECT_EQ(field.toPlainText(), "bc");
    field.moveCursor(QTextCursor::End);
    field.ClearSelection();
    EXPECT_EQ(field.toPlainText(), "bc");

    // From the keyboard the menu opens at the caret, inside the field.
    field.resize(200, 30);
    Fill("abc");
    // The given point lies far outside the field and must be ignored when the flag says keyboard.
    // With the flag off, the mouse point comes back unchanged.
    const QPoint at = field.MenuPoint(QPoint(-500, -500), true);
    EXPECT_TRUE(field.rect().contains(at));
    EXPECT_EQ(field.MenuPoint(QPoint(5, 5), false), QPoint(5, 5));
}

}  // namespace
}  // namespace mv::examples

namespace mv::examples {
namespace {

using testing::ScreenshotFolder;

TEST_F(EditCtrl, ScreenshotsOfAFieldWithItsMenuAndOfTheExportDialog) {
    ExampleEditCtrl text(0, false);
    text.resize(360, 120);
    text.setPlainText(QString::fromUtf8("来週の会議の日程を確認させてください。"));
    text.selectAll();
    text.show();
    std::unique_ptr<QMenu> menu(text.CreateContextMenu());
    // popup returns at once, where exec would wait for a choice and stop the test. The events are
    // then processed so that field and menu are painted before they are grabbed.
    menu->popup(text.mapToGlobal(QPoint(20, 30)));
    QApplication::processEvents();
    text.grab().save(QString::fromStdString((ScreenshotFolder() / "example_editor_field.png").string()));
    menu->grab().save(QString::fromStdString((ScreenshotFolder() / "example_editor_menu_138.png").string()));
    menu->hide();

    QFileDialog dialog(nullptr);
    // Only Qt's own dialog is a widget that grab can draw. The option is set before the other
    // properties, as Qt asks.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QString::fromUtf8("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt);;すべてのﾌｧｲﾙ (*)"));
    dialog.selectFile(QString::fromUtf8("無題"));
    dialog.resize(640, 420);
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(QString::fromStdString((ScreenshotFolder() / "example_editor_export_dialog.png").string()));
    EXPECT_FALSE(text.grab().isNull());
}

}  // namespace
}  // namespace mv::examples
