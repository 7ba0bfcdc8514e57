/*
 * Drives the presentation module against an in-memory presentation and a recording window, and
 * checks the resulting texts, replacement positions, window calls and messages. A test prepares
 * presentation_, starts a translation with Run and then reads the fakes. The fakes keep their
 * records from run to run within a test, so a test clears a record, or replaces window_ as a
 * whole, where it wants to compare one run alone. The brackets 〔 and 〕 mark each translated piece
 * and lengthen it by two characters, which moves the lines behind it.
 */
#include "officeaddins/impress/presentation_translation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "officeaddins/impress/tests/fake_presentation.h"
#include "officeaddins/impress/tests/recording_window.h"

namespace mv::officeaddins::impress {
namespace {

using namespace testing;

// Keeps plain messages and add-in errors in separate lists, so a test can tell which of the two
// ways a run reported its end.
class RecordingMessages : public AddinMessages {
public:
    void ShowMessage(const std::u16string& text) override { shown.push_back(text); }
    void ReportAddinError(const std::u16string& place, const OfficeError& error) override {
        // what() is widened char by char, one code unit each, which gives readable text for ASCII
        // messages.
        errors.push_back(place + u":" + std::u16string(error.what(), error.what() + std::strlen(error.what())));
    }
    std::vector<std::u16string> shown;
    std::vector<std::u16string> errors;
};

class PresentationRun : public ::testing::Test {
protected:
    void Run(bool bilingual = false, Direction direction = Direction::EnglishToJapanese) {
        module_.TranslatePresentationSelection(bilingual, direction);
    }
    // The shapes are shared, so a test that keeps its own pointer can read the text after the run.
    void SelectShapes(std::vector<std::shared_ptr<FakeShapeData>> shapes) {
        presentation_.selection = PresentationSelectionType::Shapes;
        presentation_.selected_shapes = std::move(shapes);
    }

    // Members are built in this order: application_ needs presentation_, and module_ needs the
    // application, the window and the messages, so it stays last.
    FakePresentation presentation_;
    FakePresentationApplication application_{presentation_};
    RecordingWindow window_;
    RecordingMessages messages_;
    PiloTXPPTComAddin_XModule module_{application_, window_, messages_};
};

TEST_F(PresentationRun, EveryLineIsReplacedAtItsOwnPosition) {
    // A vertical tab breaks a line inside a paragraph; bilingual output also puts it between a
    // source line and its translation.
    const std::u16string vt(1, char16_t{11});
    // replaced_at holds each start in the text as it stands at that moment, so the second start
    // includes the growth of the first line. 〔Alpha〕 has 7 characters, and with the carriage
    // return Beta starts at 8; bilingual output takes 5 + 1 + 7 characters and the return, which
    // gives 14. The repeated Go must be replaced at 5, not again inside the first line, and empty
    // lines get no replacement.
    struct Case {
        std::u16string text;
        bool bilingual;
        std::u16string expected;
        std::vector<std::int32_t> replaced_at;
    } cases[] = {
        {u"Alpha\rBeta", false, u"〔Alpha〕\r〔Beta〕", {0, 8}},
        {u"Alpha\rBeta", true, u"Alpha" + vt + u"〔Alpha〕\rBeta" + vt + u"〔Beta〕", {0, 14}},
        {u"Go\rGo", false, u"〔Go〕\r〔Go〕", {0, 5}},
        {u"Go\rGo on", false, u"〔Go〕\r〔Go on〕", {0, 5}},
        {u"\r\rA" + vt + u"B\r", false, u"\r\r〔A〕" + vt + u"〔B〕\r", {2, 6}},
        {u"x", true, u"x" + vt + u"〔x〕", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        auto shape = TextShape(c.text);
        SelectShapes({shape});
        // Cleared for each case, so the check after the loop sees the calls of the last case, a
        // bilingual run.
        window_.calls.clear();
        Run(c.bilingual);
        EXPECT_EQ(shape->text->text, c.expected);
        EXPECT_EQ(shape->text->replaced_at, c.replaced_at);
    }
    EXPECT_EQ(window_.calls, (std::vector<std::u16string>{u"Create 0", u"Show 英和翻訳中(対訳)", u"Stop", u"Release"}));
    // The count is not reset between cases: each completed run clears the selection once.
    EXPECT_EQ(presentation_.unselects, static_cast<int>(std::size(cases)));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(PresentationRun, ACaretTakesTheWholeTextOfItsTextBox) {
    presentation_.selection = PresentationSelectionType::Text;
    presentation_.text_frame = TextShape(u"One\rTwo");
    Run(false, Direction::JapaneseToEnglish);
    EXPECT_EQ(presentation_.text_frame->text->text, u"〔One〕\r〔Two〕");
    EXPECT_EQ(window_.calls.at(0), u"Create 1");
    EXPECT_EQ(window_.calls.at(1), u"Show 和英翻訳中(訳文のみ)");
    // The announced length is twice the source text with its carriage return: 2 * (3 + 1 + 3) =
    // 14.
    EXPECT_EQ(window_.shown_length, 14);

    // Selected characters are translated alone.
    presentation_.selected_text->text = u"Two";
    // The run before left One and Two here; they would otherwise stand in front of the text
    // compared next.
    window_.texts.clear();
    Run();
    EXPECT_EQ(window_.texts, std::vector<std::u16string>{u"Two"});
}

TEST_F(PresentationRun, ASlideGivesItsTextsInOrderAndLeavesPicturesAlone) {
    auto title = TextShape(u"Title", shape_type::kPlaceholder);
    auto box = TextShape(u"Box");
    // The picture sits between two texts to show that the walk through a group goes on after a
    // member without text.
    auto group = Container(shape_type::kGroup, {TextShape(u"G1"), Picture(), TextShape(u"G2", shape_type::kAutoShape)});
    // The empty cell must be passed over without a translation, and the cell after it must still
    // be reached.
    auto table = Container(shape_type::kTable, {TextShape(u"a"), TextShape(u"b"), TextShape(u""), TextShape(u"d")});
    auto picture = Picture();
    presentation_.slides = {{title, box, group, table, picture}, {TextShape(u"other slide")}};
    presentation_.selection = PresentationSelectionType::Slides;
    // Positions count from zero, so the text of the second slide must not turn up in the window.
    presentation_.selected_slides = {0};
    Run();
    EXPECT_EQ(window_.texts, (std::vector<std::u16string>{u"Title", u"Box", u"G1", u"G2", u"a", u"b", u"d"}));
    // Twice the 15 characters of the translated texts, 30 in all; the empty cell and the pictures
    // add nothing.
    EXPECT_EQ(window_.shown_length, 2 * (5 + 3 + 2 + 2 + 1 + 1 + 1));
    EXPECT_EQ(table->items[1]->text->text, u"〔b〕");
    EXPECT_EQ(table->items[2]->text->text, u"");

    // On the notes page placeholders are left alone.
    presentation_.view = PresentationViewType::NotesPage;
    presentation_.slides = {{TextShape(u"Notes", shape_type::kPlaceholder), TextShape(u"Box")}};
    window_.texts.clear();
    Run();
    EXPECT_EQ(window_.texts, std::vector<std::u16string>{u"Box"});
}

TEST_F(PresentationRun, MessagesAndFailures) {
    // Nothing but pictures: no message, no window.
    SelectShapes({Picture(), TextShape(u"")});
    Run();
    EXPECT_TRUE(window_.calls.empty());
    EXPECT_TRUE(messages_.shown.empty());

    // The case without a window still has a Shapes selection, so the missing presentation must
    // decide the message before the selection is looked at.
    struct Case {
        int windows;
        PresentationSelectionType selection;
        const char16_t* message;
    } cases[] = {
        {0, PresentationSelectionType::Shapes, kNoPresentation},
        {1, PresentationSelectionType::None, kNothingSelected},
        {1, PresentationSelectionType::Other, kCannotTranslate},
    };
    for (const Case& c : cases) {
        presentation_.windows = c.windows;
        presentation_.selection = c.selection;
        messages_.shown.clear();
        Run();
        EXPECT_EQ(messages_.shown, std::vector<std::u16string>{c.message});
    }
    // The calls were not cleared since the start of the test, so this covers all four runs above.
    EXPECT_TRUE(window_.calls.empty());

    presentation_.windows = 1;
    SelectShapes({TextShape(u"A")});
    window_.creatable = false;
    messages_.shown.clear();
    Run();
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kWindowFailed});
}

TEST_F(PresentationRun, AFailedLineStopsTheRunAndKeepsTheSelection) {
    // Codes 0 and -5 are reported as a failed line, while -1 ends the run without a message.
    for (std::int32_t code : {0, -5, -1}) {
        auto shape = TextShape(u"One\rTwo\rThree");
        auto next = TextShape(u"Next");
        SelectShapes({shape, next});
        // Assigning resets the recorder in place; module_ was built with this very object and goes
        // on using it.
        window_ = RecordingWindow();
        // The second text is Two, so One keeps its translation while Three and the next shape are
        // not reached.
        window_.fail_at = 2;
        window_.fail_code = code;
        messages_.shown.clear();
        presentation_.unselects = 0;
        Run();
        EXPECT_EQ(shape->text->text, u"〔One〕\rTwo\rThree");
        EXPECT_EQ(next->text->text, u"Next");
        EXPECT_EQ(window_.calls.back(), u"Release");
        EXPECT_EQ(presentation_.unselects, 0);
        EXPECT_EQ(messages_.shown, code == -1 ? std::vector<std::u16string>{}
                                              : std::vector<std::u16string>{kLineFailed});
    }

    // A window that refuses to show translates nothing, but the run still
    // clears the selection.
    auto shape = TextShape(u"One");
    SelectShapes({shape});
    window_ = RecordingWindow();
    window_.showable = false;
    presentation_.unselects = 0;
    Run();
    EXPECT_EQ(shape->text->text, u"One");
    EXPECT_EQ(window_.calls.back(), u"Release");
    EXPECT_EQ(presentation_.unselects, 1);

    // An office failure mid-run ends it with the add-in's error box.
    shape = TextShape(u"One\rTwo");
    shape->text->fail_reads_after = 2;
    SelectShapes({shape});
    window_ = RecordingWindow();
    Run();
    // The errors are not cleared in this test, so the count takes in the earlier runs too.
    ASSERT_EQ(messages_.errors.size(), 1u);
    EXPECT_EQ(window_.calls.back(), u"Release");
}

TEST_F(PresentationRun, PanelTextJoinsLinesWithBlankLines) {
    presentation_.selection = PresentationSelectionType::Text;
    const std::u16string vt(1, char16_t{11});
    // Two neighbouring lines get one empty line between them, so A and B are joined by two line
    // breaks. An empty line already there is not doubled, as the case with the vertical tab shows,
    // and an empty line at the start or end gives a single break.
    struct Case {
        std::u16string selected, expected;
    } cases[] = {
        {u"A\rB", u"A\r\n\r\nB"}, {u"\rA", u"\r\nA"}, {u"A\r", u"A\r\n"},
        {u"A" + vt + u"\rB", u"A\r\n\r\nB"}, {u"", u""},
    };
    for (const Case& c : cases) {
        presentation_.selected_text->text = c.selected;
        EXPECT_EQ(module_.GetSelectedPresentationText(), c.expected);
    }
    // The selected text is not empty from here on, so the empty results come from the view, the
    // selection type and the missing window.
    presentation_.selected_text->text = u"A";
    presentation_.view = PresentationViewType::SlideSorter;
    EXPECT_EQ(module_.GetSelectedPresentationText(), u"");
    presentation_.view = PresentationViewType::Normal;
    presentation_.selection = PresentationSelectionType::Shapes;
    EXPECT_EQ(module_.GetSelectedPresentationText(), u"");
    EXPECT_TRUE(messages_.shown.empty());
    presentation_.windows = 0;
    EXPECT_EQ(module_.GetSelectedPresentationText(), u"");
    EXPECT_EQ(messages_.shown, std::vector<std::u16string>{kNoPresentation});
}

}  // namespace
}  // namespace mv::officeaddins::impress
