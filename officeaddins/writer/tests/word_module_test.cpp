// The walk over a word processor in memory: segments, what the window
// receives, what is written back, messages and failures.
#include <gtest/gtest.h>

#include "officeaddins/writer/tests/fake_writer.h"
#include "officeaddins/writer/tests/recording_window.h"
#include "officeaddins/writer/word_module.h"

namespace mv::officeaddins::writer {
namespace {

using namespace testing;
using office::WriterSelectionType;

// The module is built from the application, window and messages, so it is declared after them.
// Tests fill the document, run one click and then compare the text, the window's calls and the
// boxes shown.
class WordModuleTest : public ::testing::Test {
protected:
    void SetUp() override { application_.active = &document_; }

    // Selects the whole body and runs the button's click.
    void Run(std::int16_t direction, bool bilingual) {
        // Selects at the moment of the run, so the body must be complete before. Tests that need a
        // partial selection call TranslateClick themselves.
        document_.SelectAll();
        module_.TranslateClick(direction, bilingual);
    }

    FakeDocument document_;
    FakeApplication application_;
    RecordingWindow window_;
    RecordingMessages messages_;
    PiloAddinWordModule module_{application_, window_, messages_};
};

// One table drives both output modes: the texts sent are the same in each, and just what is
// written back differs.
TEST_F(WordModuleTest, SegmentsAreSentAndWrittenBackInEitherMode) {
    struct Case {
        const char* name;
        std::function<void(FakeStory&)> build;
        // One entry per paragraph with text, whatever its formatting. A field is sent as ＃, an
        // object as a blank, while notes, comments and hidden text add nothing: "three", an object
        // and " four" arrive as "three  four" with two blanks.
        std::vector<std::u16string> sent;
        // A mark between words cannot be placed in the translation, so the source is kept behind
        // 原文： and the mark survives there. A field at the end simply stays after the translation.
        std::u16string translationOnly;
        // Here the source stays in place with its marks, so no 原文： copy is needed. Hidden text
        // inside the source is kept as well.
        std::u16string bilingual;
    } cases[] = {
        {"formatted words",
         [](FakeStory& s) { s.Add(u"Hello ").Add(u"brave", "bold").Add(u" world.\n").Add(u"Next.", "italic"); },
         {u"Hello brave world.", u"Next."},
         u"〔Hello brave world.〕¶〔Next.〕",
         u"Hello brave world.↵〔Hello brave world.〕¶Next.↵〔Next.〕"},
        {"a field between words keeps the source after the translation",
         [](FakeStory& s) { s.Add(u"Page ").Field(1).Add(u" of 3"); },
         {u"Page ＃ of 3"},
         u"〔Page ＃ of 3〕↵原文：Page [F1] of 3",
         u"Page [F1] of 3↵〔Page ＃ of 3〕"},
        {"a field at the end is left beside the translation",
         [](FakeStory& s) { s.Add(u"Total ").Field(1); },
         {u"Total ＃"},
         u"〔Total ＃〕[F1]",
         u"Total ↵〔Total ＃〕[F1]"},
        {"two fields side by side are two marks",
         [](FakeStory& s) { s.Add(u"A").Field(1).Field(2).Add(u"B"); },
         {u"A＃＃B"},
         u"〔A＃＃B〕↵原文：A[F1][F2]B",
         u"A[F1][F2]B↵〔A＃＃B〕"},
        {"note, comment and object stay in the source",
         [](FakeStory& s) { s.Add(u"One").Note().Add(u" two").Comment().Add(u" three").Object().Add(u" four"); },
         {u"One two three  four"},
         u"〔One two three  four〕↵原文：One[N] two[C] three[O] four",
         u"One[N] two[C] three[O] four↵〔One two three  four〕"},
        {"hidden text is not sent but typed over inside a piece",
         [](FakeStory& s) { s.Add(u"Seen ").Add(u"secret ", "", true).Add(u"text."); },
         {u"Seen text."},
         u"〔Seen text.〕",
         u"Seen secret text.↵〔Seen text.〕"},
        {"a symbol at a paragraph's start is kept, one inside is sent",
         [](FakeStory& s) {
             // The first U+F0B7 stands at the paragraph's start and is neither sent nor replaced;
             // the second one, inside the text, is sent like a letter. The tab is sent as a blank,
             // hence " Item ".
             s.Add(u"\uF0B7", "", false, u"Wingdings").Add(u"\tItem ").Add(u"\uF0B7", "", false, u"Wingdings");
             // U+25A0 is an ordinary character set in a symbol font; at the start of a paragraph
             // it is kept out of the text too.
             s.Add(u"\n").Add(u"\u25A0", "", false, u"OpenSymbol").Add(u"Two");
         },
         {u" Item \uF0B7", u"Two"},
         u"\uF0B7〔 Item \uF0B7〕¶\u25A0〔Two〕",
         u"\uF0B7\tItem \uF0B7↵〔 Item \uF0B7〕¶\u25A0Two↵〔Two〕"},
        {"an empty paragraph sends nothing",
         [](FakeStory& s) { s.Add(u"A\n\nB"); },
         {u"A", u"B"},
         u"〔A〕¶¶〔B〕",
         u"A↵〔A〕¶¶B↵〔B〕"},
    };
    for (const Case& c : cases) {
        for (bool bilingual : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bilingual ? " (bilingual)" : " (translation only)"));
            // Rebuilt for each mode, because the first run has already replaced the text.
            document_.body = FakeStory();
            c.build(document_.body);
            window_.sent.clear();
            Run(kEnglishToJapanese, bilingual);
            EXPECT_EQ(window_.sent, c.sent);
            EXPECT_EQ(document_.body.Render(), bilingual ? c.bilingual : c.translationOnly);
            EXPECT_TRUE(messages_.shown.empty());
        }
    }
}

TEST_F(WordModuleTest, TheTranslationTakesTheFirstRunsFormatAndLeavesTheNextParagraphAlone) {
    document_.body.Add(u"Hi ").Add(u"you", "bold").Add(u"\n").Add(u"Next", "italic");
    // "Hi " and "you" are six characters and the paragraph end is the seventh, so [0, 7) stops
    // right before "Next".
    document_.selectionEnd = 7;  // the first paragraph and its mark
    module_.TranslateClick(kEnglishToJapanese, false);
    ASSERT_EQ(document_.body.Render(), u"〔Hi you〕¶Next");
    // 〔Hi you〕 has eight characters, 0 to 7, all plain like "Hi ". The paragraph end is at 8, so
    // "Next" is read from 9.
    EXPECT_EQ(document_.body.Formats(0, 8), std::vector<std::string>(8, ""));
    EXPECT_EQ(document_.body.Formats(9, 4), std::vector<std::string>(4, "italic"));

    document_.body = FakeStory();
    document_.body.Add(u"Hi ").Add(u"you", "bold");
    Run(kEnglishToJapanese, true);
    // Positions 3 to 5 are "you" in the source, which a bilingual run leaves standing in front of
    // the translation.
    EXPECT_EQ(document_.body.Formats(3, 3), std::vector<std::string>(3, "bold"));  // the source keeps its bold
}

// Towards Japanese the typographic apostrophe and the ideographic space become plain ones and a
// line break becomes CR LF. Towards English both characters are kept and the break is dropped,
// giving "YesNo". The tab turns into a blank either way.
TEST_F(WordModuleTest, CharactersAreSentAsTheDirectionWants) {
    struct Case {
        std::int16_t direction;
        std::u16string sent;
    } cases[] = {
        {kEnglishToJapanese, u"It's a pen.  Yes\r\nNo"},
        {kJapaneseToEnglish, u"It\u2019s a pen.\u3000 YesNo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        document_.body = FakeStory();
        document_.body.Add(u"It\u2019s a pen.\u3000\tYes\vNo");
        window_.sent.clear();
        Run(c.direction, false);
        EXPECT_EQ(window_.sent, std::vector<std::u16string>{c.sent});
    }
    // Beyond the basic plane is printable text.
    document_.body = FakeStory();
    // The emoji is a surrogate pair held as one character whose code is 0x10000, so this checks
    // that such a code is not taken for a mark.
    document_.body.Add(u"\U0001F600 ok");
    window_.sent.clear();
    Run(kEnglishToJapanese, false);
    EXPECT_EQ(window_.sent, std::vector<std::u16string>{u"\U0001F600 ok"});
}

// With a column or row selected the text comes from the cells, not from the body, and each cell is
// split into paragraphs of its own.
TEST_F(WordModuleTest, CellsAreSegmentsOfTheirOwn) {
    for (WriterSelectionType type : {WriterSelectionType::Column, WriterSelectionType::Row}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The cells hold translations after the first pass, so they are made anew.
        document_.cells.clear();
        document_.AddCell().Add(u"First cell");
        document_.AddCell().Add(u"Second\n").Add(u"cell");
        document_.type = type;
        window_.calls.clear();
        window_.sent.clear();
        module_.TranslateClick(kEnglishToJapanese, false);
        EXPECT_EQ(window_.sent, (std::vector<std::u16string>{u"First cell", u"Second", u"cell"}));
        EXPECT_EQ(document_.cells[0]->Render(), u"〔First cell〕");
        EXPECT_EQ(document_.cells[1]->Render(), u"〔Second〕¶〔cell〕");
        // The window is created once for the whole selection, not once per cell.
        EXPECT_EQ(std::count(window_.calls.begin(), window_.calls.end(), "Create"), 1);  // one run
    }
    // A walked range with a cell end ends a segment there too.
    document_.type = WriterSelectionType::Normal;
    document_.body = FakeStory();
    document_.body.Add(u"A").CellEnd().Add(u"B").CellEnd();
    window_.sent.clear();
    // A cell end closes a segment as a paragraph end does. It is not sent and stays where it was.
    Run(kEnglishToJapanese, false);
    EXPECT_EQ(window_.sent, (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(document_.body.Render(), u"〔A〕¤〔B〕¤");
}

// The selection type is judged before the window is created, so no call may be recorded and the
// text must stay as it is. A text frame is refused without a box.
TEST_F(WordModuleTest, SelectionsThatCannotBeTranslatedGiveTheirMessage) {
    struct Case {
        bool document;
        WriterSelectionType type;
        std::vector<std::u16string> shown;
    } cases[] = {
        {false, WriterSelectionType::Normal, {u"開かれているドキュメントがありません。"}},
        {true, WriterSelectionType::None, {u"翻訳したい文章を選択してください。"}},
        {true, WriterSelectionType::InsertionPoint, {u"翻訳したい文章を選択してください。"}},
        {true, WriterSelectionType::InlineShape, {u"選択されたものは翻訳することができません。"}},
        {true, WriterSelectionType::Shape, {u"選択されたものは翻訳することができません。"}},
        {true, WriterSelectionType::Block, {u"ブロック選択時には翻訳を実行することができません。"}},
        {true, WriterSelectionType::Frame, {}},
    };
    document_.body.Add(u"Text");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // With no active document the type in that row does not matter.
        application_.active = c.document ? &document_ : nullptr;
        document_.type = c.type;
        messages_.shown.clear();
        window_.calls.clear();
        Run(kEnglishToJapanese, false);
        EXPECT_EQ(messages_.shown, c.shown);
        EXPECT_TRUE(window_.calls.empty());
        EXPECT_EQ(document_.body.Render(), u"Text");
    }
}

TEST_F(WordModuleTest, AMissingWindowLeavesTheViewUntouched) {
    document_.body.Add(u"Text");
    window_.available = false;
    Run(kEnglishToJapanese, false);
    EXPECT_EQ(messages_.shown,
              std::vector<std::u16string>{u"翻訳モジュールの起動に失敗しました。\r\n"
                                          u"テンゾ英和！ルリズ翻訳が正しくインストールされていることを確認してください。"});
    // The view is switched after the window has been created, so a failed creation leaves nothing
    // to restore.
    EXPECT_TRUE(document_.showAllSet.empty());
    // Create is the sole call: a window that did not come up is not released either.
    EXPECT_EQ(window_.calls, std::vector<std::string>{"Create"});
}

TEST_F(WordModuleTest, TheRunsCallsAndTitleFollowTheDirection) {
    document_.body.Add(u"Two words");
    document_.showAll = false;
    Run(kEnglishToJapanese, true);
    // Mode is sent between Create and Show, and for a bilingual run only; the run below without it
    // has no such entry.
    EXPECT_EQ(window_.calls,
              (std::vector<std::string>{"Create", "Mode", "Show", "Translate", "Stop", "Release"}));
    EXPECT_EQ(window_.direction, kEnglishToJapanese);
    EXPECT_EQ(window_.modes, std::vector<std::int32_t>{-1});
    EXPECT_EQ(window_.title, u"英和翻訳中(対訳)");
    // "Two words" has nine characters; the length expected here is twice that.
    EXPECT_EQ(window_.length, 18);
    // Hidden marks are switched on for the run, and the former setting, false, is put back at the
    // end.
    EXPECT_EQ(document_.showAllSet, (std::vector<bool>{true, false}));
    EXPECT_EQ(document_.activations, 1);

    document_.body = FakeStory();
    document_.body.Add(u"これはペンです。\n").Add(u"はい。");
    window_.calls.clear();
    window_.modes.clear();
    Run(kJapaneseToEnglish, false);
    // Two paragraphs give two translations within one Create and Release.
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"Create", "Show", "Translate", "Translate", "Stop", "Release"}));
    EXPECT_EQ(window_.direction, kJapaneseToEnglish);
    EXPECT_EQ(window_.title, u"和英翻訳中(訳文のみ)");
    // Each translation ends with a blank, so successive sentences stay apart.
    EXPECT_EQ(document_.body.Render(), u"〔これはペンです。〕 ¶〔はい。〕 ");
}

TEST_F(WordModuleTest, TheCaretEndsAtTheStartOfTheFormerSelection) {
    document_.body.Add(u"Keep. Change this.\n").Add(u"Keep too.");
    document_.selectionStart = 6;
    // "Keep. " fills 0 to 5 and "Change this." 6 to 17, so the selection ends just before the
    // paragraph end at 18.
    document_.selectionEnd = 18;
    module_.TranslateClick(kEnglishToJapanese, false);
    EXPECT_EQ(document_.body.Render(), u"Keep. 〔Change this.〕¶Keep too.");
    // The fake document does not move its selection on edits, so these values show that the module
    // selected a caret itself.
    EXPECT_EQ(document_.selectionStart, 6);
    EXPECT_EQ(document_.selectionEnd, 6);
}

// The third of four paragraphs fails. The two before it keep their translations, and the third and
// fourth stay in the source language. -1 is the user's Stop and shows no box; the other results
// share one message.
TEST_F(WordModuleTest, AFailingSegmentStopsTheRunAndKeepsWhatWasDone) {
    struct Case {
        std::int32_t result;
        std::vector<std::u16string> shown;
    } cases[] = {
        {0, {u"翻訳処理中にエラーが発生しました。処理を中断します。"}},
        {-3, {u"翻訳処理中にエラーが発生しました。処理を中断します。"}},
        {-99, {u"翻訳処理中にエラーが発生しました。処理を中断します。"}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        document_.body = FakeStory();
        document_.body.Add(u"One\nTwo\nThree\nFour");
        // Starts with the marks shown, so restoring has to give true again. A module that simply
        // switched them off would fail here.
        document_.showAll = true;
        document_.showAllSet.clear();
        // The assignment replaces the script of the previous case.
        window_.results = {{3, c.result}};
        // The window numbers texts by the size of this list, so without clearing it the third text
        // of a later case would not be number 3.
        window_.sent.clear();
        window_.calls.clear();
        messages_.shown.clear();
        Run(kEnglishToJapanese, false);
        EXPECT_EQ(document_.body.Render(), u"〔One〕¶〔Two〕¶Three¶Four");
        EXPECT_EQ(messages_.shown, c.shown);
        EXPECT_EQ(document_.showAllSet, (std::vector<bool>{true, true}));
        EXPECT_EQ(document_.screenUpdatingSet, (std::vector<bool>{false, true}));  // the view follows again
        document_.screenUpdatingSet.clear();
        // Release comes last after a failure and a Stop alike.
        EXPECT_EQ(window_.calls.back(), "Release");
    }
}

TEST_F(WordModuleTest, AParagraphAbove8192CharactersEndsTheRun) {
    // The limit itself still passes and one character more does not; the largest size shows that
    // the length beyond it makes no difference.
    for (std::size_t size : {std::size_t{8192}, std::size_t{8193}, std::size_t{100'000}}) {
        SCOPED_TRACE(size);
        document_.body = FakeStory();
        document_.body.Add(u"First.\n").Add(std::u16string(size, u'x')).Add(u"\nLast.");
        window_.sent.clear();
        messages_.shown.clear();
        Run(kEnglishToJapanese, false);
        if (size == 8192) {
            ASSERT_EQ(window_.sent.size(), 3u);
            EXPECT_EQ(window_.sent[1].size(), 8192u);
            EXPECT_TRUE(messages_.shown.empty());
        } else {
            // The long paragraph is not sent, and "Last." after it is not reached.
            EXPECT_EQ(window_.sent, std::vector<std::u16string>{u"First."});
            EXPECT_EQ(messages_.shown, std::vector<std::u16string>{
                u"段落のサイズが大きすぎます。翻訳実行できる１段落のサイズは８Ｋバイトまでです。"});
            // 〔First.〕 and the paragraph end make nine characters: what was translated before the
            // long paragraph stays.
            EXPECT_EQ(document_.body.Render().substr(0, 9), u"〔First.〕¶");
            EXPECT_EQ(document_.body.Render().substr(document_.body.Render().size() - 6), u"¶Last.");
        }
    }
}

TEST_F(WordModuleTest, AnOfficeFailureMidRunGivesTheGeneralMessage) {
    document_.body.Add(u"Text\nMore");
    // Makes the first write to the body throw an OfficeError, so the failure comes from the
    // document and not from the window.
    document_.body.protectedText = true;
    Run(kEnglishToJapanese, false);
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{u"翻訳処理中にエラーが発生しました。処理を中断します。"});
    EXPECT_EQ(document_.body.Render(), u"Text¶More");
    // The view settings are restored and the window is released even though an exception cut the
    // run short.
    EXPECT_EQ(document_.showAllSet, (std::vector<bool>{true, false}));
    EXPECT_EQ(document_.screenUpdatingSet, (std::vector<bool>{false, true}));
    EXPECT_EQ(window_.calls.back(), "Release");
    // The failure is shown as an ordinary message and is not passed on to ReportAddinError.
    EXPECT_TRUE(messages_.errors.empty());
}

}  // namespace
}  // namespace mv::officeaddins::writer
