// The sample view: text ranges, the language's font with its cap, the
// characters it refuses, its undo steps with their menu texts in both
// languages, the enabling of the edit commands and the centred single row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "options/sample_text_view.h"

namespace mv::options {
namespace {

// Drives the sample view directly, by calls and by key events, and checks its text, its undo stack
// and its menu texts. Refused characters go to a reporter that the views share, so the fixture
// installs one that collects the code points in rejected and takes it away again afterwards. The
// tests run under the Japanese interface unless they switch it, which is why most expected menu
// texts are Japanese.
class SampleTextViewTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        client::SetCurrentUILanguage(client::kUILanguageJapanese);
        EditText_Led::SetRejectionReporter([this](std::uint32_t c) { rejected.push_back(c); });
    }
    void TearDown() override {
        // The reporter captured this fixture, so it must go before the fixture is destroyed; a
        // later refusal would otherwise write into a dead object.
        EditText_Led::SetRejectionReporter({});
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
        QtTest::TearDown();
    }
    std::vector<std::uint32_t> rejected;
};

TEST_F(SampleTextViewTest, TextRanges) {
    EditText_Led view(false);
    view.SetText(u"The quick fox");
    // The end is exclusive and both ends are clamped to the text: 10 to 99 gives the last three
    // letters and -3 counts as 0. A start at or behind the end gives an empty text.
    const struct {
        int from, to;
        std::u16string text;
    } cases[] = {{0, 3, u"The"}, {4, 4, u""}, {5, 2, u""}, {10, 99, u"fox"}, {-3, 3, u"The"}};
    for (const auto& c : cases) EXPECT_EQ(view.GetText(c.from, c.to), c.text) << c.from << "," << c.to;
}

TEST_F(SampleTextViewTest, TheLanguagesStoredFontIsCappedAt1000Points) {
    client::LogFontA huge;
    huge.lfHeight = -1600;  // 1200 points at 96 pixels per inch
    huge.lfCharSet = 128;
    huge.lfQuality = 3;
    huge.SetFaceName("Noto Sans CJK JP");
    // Stored as the plain structure, the form in which the shared font reader expects it.
    client::MVPrefsFile_FontPrefs().WriteBinary("Japanese", &huge, sizeof huge);
    EditText_Led view(true);
    const client::LogFontA font = view.FontForLanguage(u"Japanese");
    const int dpi = client::CurrentFontCatalog().LogPixelsY();
    EXPECT_EQ(client::FontPointSize(font), 1000);
    // Adding 36, half of 72, rounds to the nearest pixel: at 96 pixels per inch 96036 / 72 gives
    // 1333, so the height is -1333 instead of -1600.
    EXPECT_EQ(font.lfHeight, -(1000 * dpi + 36) / 72);
    // The stored 128 and the quality 3 are dropped on the way: the view normalises the font as
    // well as capping it.
    EXPECT_EQ(font.lfCharSet, 1);
    EXPECT_EQ(font.lfQuality, 0);
    EXPECT_EQ(font.FaceName(), "Noto Sans CJK JP");

    EXPECT_EQ(view.Language(), "Japanese") << "no language yet: the user interface's";
    // The view already exists, so it must ask for the interface language at each call and not keep
    // the one from its construction.
    client::SetCurrentUILanguage(client::kUILanguageEnglish);
    EXPECT_EQ(view.Language(), "English");
    view.SetLanguageA("Korean");
    EXPECT_EQ(view.Language(), "Korean");
}

TEST_F(SampleTextViewTest, ControlCharactersAndLineBreaksAreRefused) {
    struct Case {
        bool singleLine;
        std::u16string text;
        std::vector<std::uint32_t> rejected;
    };
    // 9 is a tab, 13 a carriage return and 27 escape. A line break passes in a view of several
    // lines and is refused in a single-line one, where the report stops at the first refused
    // character: 13 without the 10 behind it.
    const Case cases[] = {
        {false, u"a\tb", {9}},   {true, u"a\tb", {9}},   {true, u"a\r\nb", {13}},
        {false, u"a\r\nb", {}},  {true, u"日本語", {}},   {false, u"\x1b", {27}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since the views all report into the same list.
        rejected.clear();
        EditText_Led view(c.singleLine);
        view.SetText(u"x");
        // One refused character rejects the whole insertion; the letters around it are not taken
        // either.
        const bool taken = view.InsertText(c.text, "paste");
        EXPECT_EQ(taken, c.rejected.empty());
        EXPECT_EQ(rejected, c.rejected);
        if (!taken) {
            EXPECT_EQ(view.toPlainText().toStdU16String(), u"x") << "the text stays";
        }
    }
    EditText_Led view(false);
    // Turning single-line on withdraws the permission for line breaks, and turning it off does not
    // give it back.
    view.SetSingleLine(true);
    EXPECT_FALSE(view.LineBreaksAllowed());
    view.SetSingleLine(false);
    EXPECT_FALSE(view.LineBreaksAllowed()) << "switching back does not allow them again";
}

TEST_F(SampleTextViewTest, TypedTabIsRefusedAndTypingIsOneUndoStep) {
    EditText_Led view(true);
    view.show();
    QTest::keyClicks(&view, "abc");
    QTest::keyClick(&view, Qt::Key_Tab);
    // Return arrives as 13 and is refused like a pasted line break.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.toPlainText(), "abc");
    EXPECT_EQ(rejected, (std::vector<std::uint32_t>{9, 13}));
    EXPECT_EQ(view.UndoRedoText(false), "入力を元に戻す (&U)\tCtrl+Z");
    EXPECT_EQ(view.UndoStack().count(), 1) << "typing merges into one step";
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    // One undo removes the three letters together, because they were merged.
    EXPECT_EQ(view.toPlainText(), "");
    EXPECT_EQ(view.UndoRedoText(true), "入力を繰り返す (&D)\tCtrl+R");
    // With nothing left to undo, the text falls back to the form without a command name.
    EXPECT_EQ(view.UndoRedoText(false), "元に戻す (&U)\tCtrl+Z");
    QTest::keyClick(&view, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(view.toPlainText(), "abc");
}

TEST_F(SampleTextViewTest, UndoMenuTextsInBothLanguages) {
    using client::kUILanguageEnglish;
    using client::kUILanguageJapanese;
    // Japanese puts the command's name before the verb, English behind it. "&" marks the menu's
    // access key and the tab separates the shortcut.
    EXPECT_EQ(UndoMenuText("入力", false, kUILanguageJapanese), "入力を元に戻す (&U)\tCtrl+Z");
    EXPECT_EQ(UndoMenuText("", false, kUILanguageJapanese), "元に戻す (&U)\tCtrl+Z");
    EXPECT_EQ(UndoMenuText("貼り付け", true, kUILanguageJapanese), "貼り付けを繰り返す (&D)\tCtrl+R");
    EXPECT_EQ(UndoMenuText("Typing", false, kUILanguageEnglish), "&Undo Typing\tCtrl+Z");
    EXPECT_EQ(UndoMenuText("Cut", true, kUILanguageEnglish), "Re&do Cut\tCtrl+R");
    // The finished text is cut at 1023 bytes, however long the name is.
    EXPECT_EQ(UndoMenuText(std::string(2000, 'x'), false, kUILanguageEnglish).size(), 1023u);
    // The lookup goes by the lower-case English name, and the interface language chooses the text
    // returned.
    EXPECT_EQ(EditCommandName("drag and drop", kUILanguageJapanese), "移動");
    EXPECT_EQ(EditCommandName("clear", kUILanguageEnglish), "Clear");
}

TEST_F(SampleTextViewTest, TheEditCommandsAreEnabledByTheirRules) {
    EditText_Led view(false);
    // With text on the clipboard, the view's own state decides whether pasting is enabled.
    QApplication::clipboard()->setText("clip");
    EXPECT_FALSE(view.IsCommandEnabled(ID_EDIT_SELECT_ALL)) << "nothing to select";
    view.SetText(u"sample");
    EXPECT_TRUE(view.IsCommandEnabled(ID_EDIT_SELECT_ALL));
    EXPECT_FALSE(view.IsCommandEnabled(ID_EDIT_CUT));
    EXPECT_FALSE(view.IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_TRUE(view.IsCommandEnabled(ID_EDIT_PASTE));
    view.OnCommand(ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(view.IsCommandEnabled(ID_EDIT_SELECT_ALL)) << "already the whole text";
    EXPECT_TRUE(view.IsCommandEnabled(ID_EDIT_CUT));
    EXPECT_TRUE(view.IsCommandEnabled(ID_EDIT_CLEAR));
    view.setReadOnly(true);
    // Read-only turns off the commands that change the text, while copying the selection stays
    // possible.
    EXPECT_FALSE(view.IsCommandEnabled(ID_EDIT_CUT));
    EXPECT_TRUE(view.IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(view.IsCommandEnabled(ID_EDIT_PASTE));
    view.setReadOnly(false);

    int changes = 0;
    // Connected before the clear as well as the undo, yet the count ends at 1: the clear command
    // itself does not emit the signal.
    QObject::connect(&view, &EditText_Led::changed, [&] { ++changes; });
    view.OnCommand(ID_EDIT_CLEAR);
    EXPECT_EQ(view.toPlainText(), "");
    EXPECT_EQ(view.UndoRedoText(false), "削除を元に戻す (&U)\tCtrl+Z");
    view.OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(view.toPlainText(), "sample");
    EXPECT_EQ(changes, 1) << "the parent hears of undo";
    // Unlike typing, pastes do not merge, so these are twelve separate steps; the stack drops the
    // oldest ones to stay at its limit.
    for (int i = 0; i < 12; ++i) view.InsertText(u"x", "paste");
    EXPECT_EQ(view.UndoStack().count(), EditText_Led::kUndoLevels);
}

TEST_F(SampleTextViewTest, ASingleRowIsCentredInALowWindow) {
    EditText_Led view(true);
    const int row = view.fontMetrics().lineSpacing();
    // Half of the spare height goes above the row: a row of 20 in a height of 60 moves the top
    // from 10 to 30.
    EXPECT_EQ(view.CentreSingleLine(QRect(0, 10, 200, 60)).top(), 10 + (60 - row) / 2);
    // At a height of 120 the rectangle comes back unchanged, so the row stays at the top of a tall
    // window.
    EXPECT_EQ(view.CentreSingleLine(QRect(0, 10, 200, 120)), QRect(0, 10, 200, 120));
    EditText_Led multi(false);
    EXPECT_EQ(multi.CentreSingleLine(QRect(0, 10, 200, 60)), QRect(0, 10, 200, 60));
}

}  // namespace
}  // namespace mv::options
