// The font page against the registry: what it lists, what it writes when the
// user leaves a language or presses OK, and what it shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "options/font_options.h"
#include "options/font_storage.h"
#include "options/sample_text_view.h"
#include "webproxy/page/code_pages.h"

namespace mv::options {
namespace {

// Builds font pages over made-up language lists and compares them with the bytes in the font
// preferences. A test hands the page its lists, lets InitialiseIfNeeded fill the controls, then
// moves the row through Select. Leaving a row is what makes the page write or delete that
// language's value, and Stored reads the value raw, an absent one coming back as an empty vector.
// The interface language and the code page enumerator are process-wide, so a test that changes
// them does so before it builds the page, and the fixture puts them back.
std::vector<BYTE> Stored(const char* language) {
    std::vector<BYTE> bytes;
    client::MVPrefsFile_FontPrefs().ReadBinary(language, bytes);
    return bytes;
}

// The closure copies both lists, so it stays valid after the temporaries at the call are gone.
// Sources come first in the pair, targets second.
FontOptions::LanguageSource Languages(std::vector<std::string> sources, std::vector<std::string> targets) {
    return [sources, targets] { return std::make_pair(sources, targets); };
}

// Every code page but Korean's.
BOOL WithoutKorean(CODEPAGE_ENUMPROCA callback, DWORD) {
    for (const char* page : {"932", "936", "950", "1252", "1251", "1256"}) {
        // The callback takes a writable char pointer, so each literal is copied first. The
        // longest, "1252", needs five bytes with its null.
        char text[8];
        std::snprintf(text, sizeof text, "%s", page);
        // A callback that returns FALSE has what it wants and ends the enumeration early, as with
        // EnumSystemCodePages; that is still a success for the caller.
        if (!callback(text)) break;
    }
    return TRUE;
}

class FontOptionsTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // 0 is English and 1 Japanese here, as the expected texts below show.
        client::SetCurrentUILanguage(0);
    }
    void TearDown() override {
        // A test may have put WithoutKorean in place. Left there, it would make later tests in
        // this process see Korean as not installed.
        page::SetCodePageEnumeratorForTesting(&EnumSystemCodePagesA);
        client::SetCurrentUILanguage(0);
        QtTest::TearDown();
    }
    static void Select(FontOptions& page, int row) { page.LanguageList()->setCurrentRow(row); }
    static void ChooseSize(FontOptions& page, int size) {
        // findText gives -1 for a size that is not in the list, which would clear the selection,
        // so callers must pass a listed size.
        page.SizeList()->setCurrentIndex(page.SizeList()->findText(QString::number(size)));
        // Setting the index from code does not emit QComboBox's activated signal, so the handler
        // is called by hand to make this count as a choice.
        page.OnSizeChanged();
    }
};

TEST_F(FontOptionsTest, NamesAndSamplesByLanguage) {
    // The shown name follows the interface language while the sample follows the listed language:
    // Korean has the same sample under 0 and 1. An unknown name is shown as it stands with the
    // English sample, and "japanese" falls in that group because the lookup minds case. PigLatin
    // has a translated name but no sample of its own.
    struct Case {
        std::string language;
        int ui;
        std::string shown;
        std::u16string sample;
    } cases[] = {
        {"Korean", 1, "韓国語", u"이것이 약간의 한국(의) 견본입니다 텍스트"},
        {"Korean", 0, "Korean", u"이것이 약간의 한국(의) 견본입니다 텍스트"},
        {"Japanese", 1, "日本語", u"このフォントを使った場合の日本語表示"},
        {"Chinese", 0, "Chinese", u"這是中國的本文的一個例子。"},
        {"Spanish", 1, "スペイン語", u"Jovencillo emponzoñado de whisky, ¡qué figurota exhibe!"},
        {"PigLatin", 1, "ピグラテン", u"The quick brown fox jumped over the lazy dog"},
        {"Klingon", 1, "Klingon", u"The quick brown fox jumped over the lazy dog"},
        {"japanese", 1, "japanese", u"The quick brown fox jumped over the lazy dog"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageDisplayName(c.language, c.ui), c.shown) << c.language;
        EXPECT_EQ(SampleTextFor(c.language, c.ui), c.sample) << c.language;
    }
    // With the Korean code page gone, the same calls return a message, and now the interface
    // language decides the text.
    page::SetCodePageEnumeratorForTesting(&WithoutKorean);
    EXPECT_EQ(SampleTextFor("Korean", 0), u"The codepage needed to display this language is not installed.");
    EXPECT_EQ(SampleTextFor("Korean", 1), u"この言語を表示するのに必要なコードページがインストールされていません。");
}

TEST_F(FontOptionsTest, ListsEachLanguageOnceInTheLocatorsOrder) {
    // Japanese stands in both lists and Korean twice in the second, yet each gets one row. "Eng"
    // adds no row beside English, and the unknown Klingon keeps its place at the end.
    FontOptions page(Languages({"English", "Japanese"}, {"Japanese", "Korean", "Eng", "Klingon", "Korean"}));
    page.InitialiseIfNeeded();
    EXPECT_EQ(page.Languages(), (std::vector<std::string>{"English", "Japanese", "Korean", "Klingon"}));
    // Fatal, because item(3) is a null pointer when the list is shorter.
    ASSERT_EQ(page.LanguageList()->count(), 4);
    EXPECT_EQ(page.LanguageList()->item(3)->text(), "Klingon");
    EXPECT_EQ(page.LanguageList()->currentRow(), 0);
    EXPECT_EQ(page.SizeList()->count(), 16);
    EXPECT_EQ(page.SizeList()->itemText(15), "72");
    EXPECT_GT(page.FaceList()->count(), 0);
    EXPECT_EQ(page.SampleView()->GetText(0, 100), u"The quick brown fox jumped over the lazy dog");
    EXPECT_FALSE(page.SampleView()->SingleLine());
    // "Select Font for Language" frames every control of the page, the
    // sample view that replaced its placeholder included.
    page.adjustSize();
    // The geometry is compared below, and Qt may put off laying out children until the widget is
    // shown.
    page.show();
    const QGroupBox* group = page.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Select Font for Language");
    for (QWidget* control : std::initializer_list<QWidget*>{page.LanguageList(), page.FaceList(), page.SizeList(),
                                                            page.DefaultButton(), page.SampleView()}) {
        EXPECT_TRUE(group->isAncestorOf(control)) << control->property("controlId").toInt();
        // A control may sit several parents below the group, so its corner is mapped into the
        // group's coordinates before the rectangles are compared.
        EXPECT_TRUE(group->rect().contains(QRect(control->mapTo(group, QPoint(0, 0)), control->size())))
            << control->property("controlId").toInt();
    }
    client::testing::SaveScreenshot(&page, "options_font_page_en");
}

// Pictures to look at: the Japanese page with each East Asian sample.
TEST_F(FontOptionsTest, JapanesePageShowsEachSample) {
    client::SetCurrentUILanguage(1);
    FontOptions page(Languages({"English", "Japanese"}, {"Chinese", "Korean"}));
    page.InitialiseIfNeeded();
    EXPECT_EQ(page.DefaultButton()->text(), "デフォルトを使用(&D)");
    // File name parts in the page's row order: the two sources, then the two targets.
    const char* names[] = {"english", "japanese", "chinese", "korean"};
    for (int row = 0; row < 4; ++row) {
        Select(page, row);
        EXPECT_EQ(page.SampleView()->GetText(0, 200), SampleTextFor(page.Languages()[static_cast<std::size_t>(row)], 1));
        client::testing::SaveScreenshot(&page, std::string("options_font_page_ja_") + names[row]);
    }
}

TEST_F(FontOptionsTest, LeavingALanguageWritesItsFontAtOnce) {
    FontOptions page(Languages({"English", "Japanese"}, {"Korean"}));
    page.InitialiseIfNeeded();
    Select(page, 1);  // Japanese
    ChooseSize(page, 20);
    // Up to here the choice lives in the page alone.
    EXPECT_TRUE(Stored("Japanese").empty()) << "nothing is written before the language is left";
    EXPECT_TRUE(page.DefaultButton()->isEnabled());
    Select(page, 2);
    const std::vector<BYTE> written = Stored("Japanese");
    // Fatal, since the checks below index up to byte 27.
    ASSERT_EQ(written.size(), 60u);
    // Five 4-byte numbers fill bytes 0 to 19, then italic, underline and strikeout take 20 to 22,
    // so the character set is byte 23.
    EXPECT_EQ(written[23], 1) << "a size choice stores character set 1";
    // Bytes 4 to 15 are width, escapement and orientation; 24 to 27 are the two precisions,
    // quality, and pitch and family. A size choice clears them.
    for (int i : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27}) EXPECT_EQ(written[i], 0) << i;

    // The default font, then another language: the value goes at once.
    Select(page, 1);
    EXPECT_EQ(page.SizeList()->currentText(), "20");
    page.OnUseDefaultFont();
    EXPECT_FALSE(page.DefaultButton()->isEnabled());
    // The value was 60 bytes long a moment ago, so an empty result means that leaving the row
    // deleted it.
    Select(page, 0);
    EXPECT_TRUE(Stored("Japanese").empty());
}

TEST_F(FontOptionsTest, ASizeOutsideTheListLeavesNoSelection) {
    client::LogFontA odd = client::GetSharedFontForLanguage("Japanese", false);
    // The height is the negative pixel size of 13 points: at 96 pixels per inch -13 * 96 / 72
    // gives -17. The size list has no 13.
    odd.lfHeight = -13 * client::CurrentFontCatalog().LogPixelsY() / 72;
    odd.SetFaceName("No Such Face");
    WriteFont("Japanese", odd);
    FontOptions page(Languages({"Japanese"}, {}));
    page.InitialiseIfNeeded();
    // -1 is the combo box's "no selection"; the page does not move to the nearest listed size or
    // face, which would change a font the user never touched.
    EXPECT_EQ(page.SizeList()->currentIndex(), -1);
    EXPECT_EQ(page.FaceList()->currentIndex(), -1);
    EXPECT_TRUE(page.SizeList()->isEnabled());
}

TEST_F(FontOptionsTest, AMissingCodePageShowsTheMessageInTheInterfacesFont) {
    page::SetCodePageEnumeratorForTesting(&WithoutKorean);
    client::SetCurrentUILanguage(1);
    FontOptions page(Languages({"English"}, {"Korean"}));
    page.InitialiseIfNeeded();
    Select(page, 1);
    EXPECT_EQ(page.LanguageList()->item(1)->text(), "韓国語");
    EXPECT_EQ(page.SampleView()->GetText(0, 100), u"この言語を表示するのに必要なコードページがインストールされていません。");
    // The view takes the interface's language instead of Korean, so the Japanese message is drawn
    // in a Japanese font.
    EXPECT_EQ(page.SampleView()->Language(), "Japanese");
    const client::LogFontA japanese = client::GetSharedFontForLanguage("Japanese", false);
    EXPECT_STREQ(page.CurrentFont().lfFaceName, japanese.lfFaceName);
}

TEST_F(FontOptionsTest, OkSavesOnlyAShownPage) {
    {
        FontOptions unshown(Languages({"Japanese"}, {}));
        // InitialiseIfNeeded has not run, so there are no controls to read. Saving must neither
        // touch them nor create them, as the null list confirms.
        unshown.SaveIfCreated();
        EXPECT_EQ(unshown.LanguageList(), nullptr);
    }
    FontOptions page(Languages({"English", "Japanese"}, {}));
    page.InitialiseIfNeeded();
    Select(page, 1);
    ChooseSize(page, 36);
    // Japanese is still the selected row, so OK has to write the current language without it being
    // left first.
    page.SaveIfCreated();
    EXPECT_EQ(Stored("Japanese").size(), 60u);
    EXPECT_TRUE(Stored("English").empty()) << "English was left at its default";
}

}  // namespace
}  // namespace mv::options
