// Dictionary mode over scripted word-search libraries loaded from their own
// folder: the entry shown with its formatting, the order of the two
// libraries, the Japanese key shortened or taken from a scripted language
// component, and keys too long for the libraries' buffers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/touch.h"
#include "interfaces/touch_dispatch.h"
#include "platform/atl/server/class_factory.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"
#include "touch/main_frame.h"
#include "touch/result_view.h"
#include "touch/tests/scripted_word_search.h"
#include "touch/tests/touch_test_engines.h"
#include "touch/word_search.h"
#include "touch/wordsearch/word_search_api.h"

namespace mv::touch {
namespace {

using testing::WordSearchScript;

const std::string kFolder = MV_SCRIPTED_WORD_SEARCH_FOLDER;

// The libraries and the look-up take their keys as code page 932 bytes, so Japanese literals pass
// through here and lengths in the tests count those bytes.
std::string Sjis(std::u16string_view text) { return ToNarrow(text, CP_SJIS); }

// Without MV_BINARY_DIR the picture goes below the current folder; a picture that cannot be
// written fails the test.
void SaveScreenshot(QWidget* widget, const std::string& name) {
    const char* build = std::getenv("MV_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

// Keeps one scripted library loaded for the test and hands it its script.
class ScriptedLibrary {
public:
    // The script is lent, not copied: tests go on changing it after the library is loaded and read
    // the recorded searches from it, so it has to outlive this object.
    ScriptedLibrary(const char* fileName, WordSearchScript* script) {
        module_ = LoadLibraryA((kFolder + "/" + fileName).c_str());
        // EXPECT rather than ASSERT, because a constructor cannot hold the return statement of a
        // fatal assertion; hence the check of its own below.
        EXPECT_NE(module_, nullptr) << fileName;
        if (!module_) return;
        set_ = reinterpret_cast<testing::SetWordSearchScriptFunction>(GetProcAddress(module_, "SetWordSearchScript"));
        if (set_) set_(script);
    }
    ~ScriptedLibrary() {
        // The script is taken back before the module is let go, since another reference could keep
        // the module loaded with a pointer to a script that is gone.
        if (set_) set_(nullptr);
        if (module_) FreeLibrary(module_);
    }

private:
    HMODULE module_ = nullptr;
    testing::SetWordSearchScriptFunction set_ = nullptr;
};

// The language component: records what it was asked and answers its list.
struct LanguageScript {
    std::vector<std::u16string> words;
    std::u16string text;
    long position = -1;
    int calls = 0;
};
// The component is made by its class factory, which has no way to pass a script, so the script is
// found through this pointer; null outside a registration.
LanguageScript* currentLanguage = nullptr;

class ScriptedLanguage final : public atl::DispatchObject<atl::DispatchImpl<IPiloFELanguage>> {
public:
    HRESULT GetWordCandidates(LONG kind, BSTR text, LONG position, VARIANT* candidates) override {
        // Word candidates of kind 1 are the only ones answered; any other kind fails and is not
        // counted in calls.
        if (!currentLanguage || kind != 1) return E_FAIL;
        ++currentLanguage->calls;
        currentLanguage->text = std::u16string(BstrView(text));
        currentLanguage->position = position;
        StringsToVariantArray(currentLanguage->words, candidates);
        return S_OK;
    }
};

constexpr CLSID kLanguageClass = {0x6c1d2a51, 0x3b7e, 0x4f0a, {0x9d, 0x21, 0x5e, 0x44, 0x18, 0x0b, 0x7a, 0x31}};

// Makes the component reachable by name for the life of the object: the ProgID is written to the
// registry with the class identifier, and the class object is registered in this process. The
// script has to outlive it.
class LanguageRegistration {
public:
    explicit LanguageRegistration(LanguageScript& script) {
        currentLanguage = &script;
        OLECHAR wide[40] = {};
        // The text form of a GUID takes 38 characters and a closing zero, which fits into 40.
        StringFromGUID2(kLanguageClass, wide, 40);
        const std::string clsid = ToNarrow(std::u16string_view(wide), CP_UTF8);
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, "PiloFELanguage.FELanguage\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        // The size of a REG_SZ value counts its closing zero, hence the one added to the length.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                       static_cast<DWORD>(clsid.size() + 1));
        RegCloseKey(key);
        CoRegisterClassObject(kLanguageClass, atl::ClassFactory<ScriptedLanguage>::Create().Get(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~LanguageRegistration() {
        CoRevokeClassObject(cookie_);
        currentLanguage = nullptr;
    }

private:
    DWORD cookie_ = 0;
};

class DictionaryModeTest : public testing::TouchQtTest {
protected:
    // The frame goes first, while the libraries it searches are still loaded and scripted; the
    // base class is cleaned up last.
    void TearDown() override {
        frame.reset();
        english.reset();
        japanese.reset();
        TouchQtTest::TearDown();
    }
    // Called by each test itself, so that it can fill the scripts first; later changes count too,
    // as the libraries hold pointers to the two members.
    void Libraries() {
        english = std::make_unique<ScriptedLibrary>(kEnglishWordSearchLibrary, &englishScript);
        japanese = std::make_unique<ScriptedLibrary>(kJapaneseWordSearchLibrary, &japaneseScript);
    }
    // Pointer position and work area are fixed, so the window's place does not depend on the
    // machine running the test.
    void Make(bool phoneticFallback = true) {
        FrameEnvironment environment;
        environment.cursorPosition = [] { return QPoint(300, 300); };
        environment.workArea = [] { return std::optional<QRect>(QRect(0, 0, 1280, 1024)); };
        environment.wordSearchFolder = kFolder;
        environment.phoneticFallback = phoneticFallback;
        frame = std::make_unique<CMainFrame>(environment);
        frame->show();
    }
    // A record is the position, 0x01, key-1, 0x02, key-2, 0x03 and the context. The tests break
    // their literals after such a byte because a hex escape takes in every hex digit that follows:
    // "\x01dog" would start with \x01d.
    void Touch(const std::string& record) {
        frame->SetHandedText(record);
        frame->OnCommand(ID_TOUCH_REQUEST);
    }
    std::string ViewText() const { return frame->View()->toPlainText().toStdString(); }
    // A QTextCursor without a selection reports the format of the character before it, so the
    // format of character 0 is read at position 1.
    QTextCharFormat FormatAt(int position) const {
        QTextCursor cursor(frame->View()->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    // A look-up straight through the word search, with the language component if any.
    bool LookUp(const std::string& key1, const std::string& key2, const std::string& context, long position,
                std::string& head, std::string& body) {
        // Made anew for each look-up, so a LanguageRegistration set up earlier in the test is
        // found; it is declared before the search, whose callback refers to it.
        LanguageComponent language;
        WordSearch search(kFolder, [&](int kind, const std::u16string& text, int at) {
            return language.WordCandidates(kind, text, at);
        });
        EntryInformation information;
        return search.LookUpWord(key1, key2, context, head, body, information, position);
    }

    WordSearchScript englishScript, japaneseScript;
    std::unique_ptr<ScriptedLibrary> english, japanese;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(DictionaryModeTest, AnEnglishEntryShowsTheHeadWordBoldBlueThePronunciationAndTheBody) {
    // The entry holds a code field between 0x1E and 0x1B, the pronunciation between '*' and 0x1C,
    // and then the body.
    englishScript.entries["dog"] = {"dog", "\x1E" "noun-01\x1B" "*dO:g\x1C" + Sjis(u"犬\r\nイヌ")};
    Libraries();
    Make();
    ASSERT_TRUE(frame->PhoneticFontAdded());
    ASSERT_FALSE(frame->InTranslationMode());
    // Position 4 is the d of "dog" in the context, counted from 0.
    Touch(std::string("4\x01") + "dog\x02" + "dog runs\x03" + "The dog runs.");
    // The code field is read and not shown.
    EXPECT_EQ(ViewText(), "dog dO:g\t\n犬\nイヌ\n");
    std::pair<int, int> head, pronunciation, body;
    ASSERT_TRUE(frame->GetEntryRanges(head, pronunciation, body));
    // Ranges are start and end with the end left out. In "dog dO:g", tab, line break, the head
    // word takes 0 to 3, the space is 3, the pronunciation 4 to 8, the tab is 8 and the break 9,
    // so the body starts at 10.
    EXPECT_EQ(head, std::make_pair(0, 3));
    EXPECT_EQ(pronunciation, std::make_pair(4, 8));
    EXPECT_EQ(body.first, 10);
    EXPECT_TRUE(FormatAt(0).font().bold());
    EXPECT_EQ(FormatAt(0).foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(FormatAt(4).fontFamilies().toStringList().contains("MPPhone"));
    EXPECT_FALSE(FormatAt(4).font().bold());
    EXPECT_FALSE(FormatAt(10).font().bold());
    // The caret at the end of the head line, the first line in view.
    EXPECT_EQ(frame->View()->textCursor().position(), 8);
    EXPECT_EQ(frame->View()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(frame->LastKey(), "dog");
    // The library was asked with key-2 first and key-1 second, and closed; the
    // Japanese-to-English one was not needed.
    ASSERT_EQ(englishScript.searches.size(), 1u);
    EXPECT_EQ(englishScript.searches[0], std::make_pair(std::string("dog runs"), std::string("dog")));
    EXPECT_EQ(englishScript.closes, 1);
    // Zero starts show that a hit in the first library ends the look-up before the second is
    // touched.
    EXPECT_EQ(japaneseScript.inits, 0);
    frame->resize(320, 140);
    SaveScreenshot(frame.get(), "touch_dictionary_entry");
}

TEST_F(DictionaryModeTest, WithoutThePhoneticFontThePronunciationIsLeftOut) {
    // The two spaces after the head word check that it is trimmed: the view has the tab directly
    // behind "dog".
    englishScript.entries["dog"] = {"dog  ", "*dO:g\x1C" "dog body"};
    Libraries();
    Make(false);
    ASSERT_FALSE(frame->PhoneticFontAdded());
    Touch(std::string("0\x01") + "dog\x02" + "dog\x03");
    EXPECT_EQ(ViewText(), "dog\t\ndog body\n");
    std::pair<int, int> head, pronunciation, body;
    ASSERT_TRUE(frame->GetEntryRanges(head, pronunciation, body));
    // The pronunciation range is still there but empty, and the caret lands at 3, right behind the
    // head word.
    EXPECT_EQ(pronunciation.second, pronunciation.first);
    EXPECT_EQ(frame->View()->textCursor().position(), 3);
}

TEST_F(DictionaryModeTest, RequestsWithoutAKeyOrNothingFoundLeaveTheViewAsItWas) {
    englishScript.entries["dog"] = {"dog", "dog body"};
    Libraries();
    Make();
    // Text no entry could produce, so that any write to the view shows up in the comparison.
    frame->View()->setPlainText(QStringLiteral("before"));
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        {"empty key-1", std::string("0\x01\x02") + "dog\x03" + "dog"},
        {"empty key-2", std::string("0\x01") + "dog\x02\x03" + "dog"},
        {"nothing found", std::string("0\x01") + "cat\x02" + "cat\x03" + "cat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Touch(c.record);
        EXPECT_EQ(ViewText(), "before");
        std::pair<int, int> head, pronunciation, body;
        EXPECT_FALSE(frame->GetEntryRanges(head, pronunciation, body));
    }
    // Three requests but one search: the two with an empty key end before a library is asked, and
    // only "cat" gets that far.
    EXPECT_EQ(englishScript.searches.size(), 1u);
    // An empty context takes key-2.
    Touch(std::string("0\x01") + "dog\x02" + "dog\x03");
    EXPECT_EQ(ViewText(), "dog\t\ndog body\n");
}

// Compares pictures of the view, since a selection that is kept but not drawn cannot be told from
// the cursor alone. The plain and the selected picture are taken first as the two references.
TEST_F(DictionaryModeTest, TheViewsSelectionIsNotDrawnDuringARequestAndStaysHiddenWhenOneEndsWithoutItsText) {
    Libraries();
    Make();
    CTQPopupTrans2View& view = *frame->View();
    view.setPlainText(QStringLiteral("before the touch"));
    const auto pixels = [&] { return view.viewport()->grab().toImage(); };
    const QImage plain = pixels();
    QTextCursor selection(view.document());
    selection.setPosition(0);
    selection.setPosition(6, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    const QImage selected = pixels();
    // If both pictures were equal, the comparisons below would hold whether or not the selection
    // was drawn.
    ASSERT_NE(selected, plain);

    // While the libraries look the word up, the selection is kept but not drawn.
    QImage during;
    bool keptDuring = false;
    // Runs inside the library's search, that is, in the middle of the request, and so sees the
    // view as the user would during the look-up.
    englishScript.duringSearch = [&] {
        during = pixels();
        keptDuring = view.textCursor().hasSelection();
    };
    Touch(std::string("0\x01") + "cat\x02" + "cat\x03" + "cat");
    EXPECT_EQ(during, plain);
    EXPECT_TRUE(keptDuring);
    // Nothing found: the view as it was, its selection drawn again.
    EXPECT_EQ(ViewText(), "before the touch");
    EXPECT_FALSE(view.SelectionHidden());
    EXPECT_EQ(pixels(), selected);

    const struct {
        const char* name;
        bool translationMode;
        std::string record;
    } ended[] = {
        {"dictionary mode, empty key-1", false, std::string("0\x01\x02") + "cat\x03" + "cat"},
        {"translation mode, empty context", true, std::string("0\x01") + "cat\x02" + "cat\x03"},
        {"translation mode, empty position", true, std::string("\x01") + "cat\x02" + "cat\x03" + "cat"},
    };
    for (const auto& c : ended) {
        SCOPED_TRACE(c.name);
        // The mode command is a toggle, so it is sent only when the current mode is not the one
        // the case wants.
        if (frame->InTranslationMode() != c.translationMode) frame->OnCommand(ID_TRANSLATION_MODE);
        Touch(c.record);
        EXPECT_TRUE(view.SelectionHidden());
        EXPECT_TRUE(view.textCursor().hasSelection());
        EXPECT_EQ(pixels(), plain);
        // Until a later request shows it again.
        if (frame->InTranslationMode()) frame->OnCommand(ID_TRANSLATION_MODE);
        // In dictionary mode this search finds nothing and so brings the selection back, which
        // also gives the next case the same start.
        Touch(std::string("0\x01") + "cat\x02" + "cat\x03" + "cat");
        EXPECT_EQ(pixels(), selected);
    }
}

TEST_F(DictionaryModeTest, AJapaneseEntryShowsItsBodyLinesOnOneLine) {
    // The body mixes CR LF, a lone CR and a lone LF: each break between lines becomes a comma and
    // a space, and the one at the end adds nothing.
    japaneseScript.entries[Sjis(u"犬")] = {Sjis(u"犬"), "A\r\nB\rC\n"};
    Libraries();
    Make();
    Touch(std::string("0\x01") + "x\x02" + Sjis(u"犬") + "\x03" + Sjis(u"犬が走る"));
    EXPECT_EQ(ViewText(), "犬\t\nA, B, C\n");
    // The English library is asked first and has no entry for "x"; the Japanese one answers at its
    // first search, with the context as first key, so no shortening follows.
    ASSERT_EQ(englishScript.searches.size(), 1u);
    ASSERT_EQ(japaneseScript.searches.size(), 1u);
    EXPECT_EQ(japaneseScript.searches[0].first, Sjis(u"犬が走る"));
    EXPECT_EQ(japaneseScript.closes, 1);
}

TEST_F(DictionaryModeTest, TheJapaneseKeyIsShortenedByWholeCharactersWithoutTheLanguageComponent) {
    const struct {
        const char* name;
        std::u16string key;
        std::u16string entry;
        std::vector<std::u16string> tried;  // after the search with the context
    } cases[] = {
        {"three double-byte characters", u"犬猫鳥", u"犬", {u"犬猫鳥", u"犬猫", u"犬"}},
        {"a double-byte and a single-byte character", u"ａx", u"", {u"ａx", u"ａ"}},
    };
    Libraries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so the library's pointer to the script stays good while entries and
        // recorded searches start afresh.
        japaneseScript = {};
        if (!c.entry.empty()) japaneseScript.entries[Sjis(c.entry)] = {Sjis(c.entry), "body"};
        std::string head, body;
        EXPECT_EQ(LookUp("", Sjis(c.key), Sjis(u"文脈"), 0, head, body), !c.entry.empty());
        // One search more than the keys listed: the first one pairs the context with the whole
        // key, the others pass the shortened key twice.
        ASSERT_EQ(japaneseScript.searches.size(), c.tried.size() + 1);
        EXPECT_EQ(japaneseScript.searches[0], std::make_pair(Sjis(u"文脈"), Sjis(c.key)));
        for (std::size_t i = 0; i < c.tried.size(); ++i)
            EXPECT_EQ(japaneseScript.searches[i + 1], std::make_pair(Sjis(c.tried[i]), Sjis(c.tried[i])));
        // An empty key-1 never loads the English-to-Japanese library.
        EXPECT_EQ(englishScript.inits, 0);
    }
}

TEST_F(DictionaryModeTest, ALibraryThatRewritesTheKeyIsNotTaken) {
    // Filed under the inflected form but with the dictionary form as its head word, so key and
    // head differ even in the look-up that succeeds.
    japaneseScript.entries[Sjis(u"走っ")] = {Sjis(u"走る"), "run"};
    japaneseScript.rewrittenKey = Sjis(u"走る");
    Libraries();
    std::string head, body;
    EXPECT_FALSE(LookUp("", Sjis(u"走っ"), Sjis(u"走った"), 0, head, body));
    // Nothing but rewrittenKey changes between the two look-ups, so it alone decides that the
    // first is refused.
    japaneseScript.rewrittenKey.clear();
    EXPECT_TRUE(LookUp("", Sjis(u"走っ"), Sjis(u"走った"), 0, head, body));
    // Head and body come back from the search each closed by a CR LF; the frame's view shows them
    // in its own layout.
    EXPECT_EQ(head, Sjis(u"走る") + "\r\n");
    EXPECT_EQ(body, "run\r\n");
}

TEST_F(DictionaryModeTest, TheLanguageComponentProposesTheWordOnTheLineUnderThePointer) {
    japaneseScript.entries[Sjis(u"猫")] = {Sjis(u"猫"), "cat"};
    LanguageScript language;
    language.words = {u"猫", u"猫が"};
    LanguageRegistration registration(language);
    Libraries();
    std::string head, body;
    // The pointer on 猫 of the second line: character 6 of the context.
    EXPECT_TRUE(LookUp("", Sjis(u"猫が"), Sjis(u"犬です。\r\n猫が走る"), 6, head, body));
    // The first line takes characters 0 to 3 and its CR LF 4 and 5, so character 6 of the context
    // is character 0 of the line passed on.
    EXPECT_EQ(language.text, u"猫が走る");
    EXPECT_EQ(language.position, 0);
    EXPECT_EQ(head, Sjis(u"猫") + "\r\n");
    // One search with the context and one with the first proposed word, which is found; the second
    // proposal is not searched.
    ASSERT_EQ(japaneseScript.searches.size(), 2u);
    EXPECT_EQ(japaneseScript.searches[1], std::make_pair(Sjis(u"猫"), Sjis(u"猫")));
    // An empty list falls back to shortening the key.
    language.words.clear();
    japaneseScript.searches.clear();
    EXPECT_TRUE(LookUp("", Sjis(u"猫が"), Sjis(u"猫が走る"), 0, head, body));
    // The context, then the whole key of two characters, then the key shortened to one, which has
    // the entry.
    ASSERT_EQ(japaneseScript.searches.size(), 3u);
    EXPECT_EQ(japaneseScript.searches[2].second, Sjis(u"猫"));
}

TEST_F(DictionaryModeTest, KeysTooLongForTheirBuffersAreCutAtCharacterBoundaries) {
    Libraries();
    // 150 double-byte characters (300 bytes) and a context of 7,000 bytes
    // whose cut would fall inside a character.
    std::u16string wideKey(150, u'犬');
    const std::string key = Sjis(wideKey);
    const std::string context = "x" + Sjis(std::u16string(3500, u'猫'));
    std::string head, body;
    EXPECT_FALSE(LookUp(key, key, context, 0, head, body));
    ASSERT_EQ(englishScript.searches.size(), 1u);
    // 254 bytes are 127 whole characters of the 150; key-2 and key-1 are the same text here, so
    // both arguments are cut alike.
    EXPECT_EQ(englishScript.searches[0].first, key.substr(0, 254));
    EXPECT_EQ(englishScript.searches[0].second, key.substr(0, 254));
    ASSERT_FALSE(japaneseScript.searches.empty());
    // 6403 bytes are the x and 3201 characters of two bytes; the leading x makes the boundaries
    // odd, so a cut at 6404 would split a character.
    EXPECT_EQ(japaneseScript.searches[0].first, context.substr(0, 6403));
    EXPECT_EQ(japaneseScript.searches[0].second, key.substr(0, 254));
    // The shortening goes on from the cut key, a character at a time.
    EXPECT_EQ(japaneseScript.searches.size(), 1u + 127u);
    EXPECT_EQ(japaneseScript.searches.back().second, Sjis(u"犬"));
}

TEST_F(DictionaryModeTest, AMissingLibraryOrAFailedStartIsSilent) {
    englishScript.initResult = 0;
    // The Japanese library is given the Latin key too, so the same request can be answered once
    // the English one has dropped out.
    japaneseScript.entries["dog"] = {"dog", "inu"};
    Libraries();
    std::string head, body;
    // The English library refuses to start and is closed; the Japanese one answers.
    EXPECT_TRUE(LookUp("dog", "dog", "dog", 0, head, body));
    EXPECT_EQ(englishScript.inits, 1);
    EXPECT_TRUE(englishScript.searches.empty());
    EXPECT_EQ(englishScript.closes, 0);
    // From a folder without libraries nothing is found.
    WordSearch search("/nonexistent", {});
    EntryInformation information;
    EXPECT_FALSE(search.LookUpWord("dog", "dog", "dog", head, body, information, 0));
}

}  // namespace
}  // namespace mv::touch
