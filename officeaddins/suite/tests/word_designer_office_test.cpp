// The word processor's designer from the package, inside a real headless
// office: the start job connects it, the toolbar's commands dispatched in the
// document's window run the translation with an echo window served
// in-process, and what the run says goes to the add-ins' log.

#include <gtest/gtest.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XViewSettingsSupplier.hpp>

#include "officeaddins/suite/tests/designer_in_office.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using office::ToOUString;
using office::ToU16;
using rtl::OUString;

using office::Ascii;

constexpr char16_t kWord[] = u"PiloWord.PiloTXWordDesigner";
// The messages are looked for inside what Click returns, so the log may hold more around them.
const std::string kRunFailed = "翻訳処理中にエラーが発生しました。処理を中断します。";
const std::string kTooLong = "段落のサイズが大きすぎます。翻訳実行できる１段落のサイズは８Ｋバイトまでです。";

// NewDocument gives each step its own document and keeps it twice: as component_ for the base
// class and as document_ for the text calls here. Click returns what the run logged, which the
// tests compare together with the document's paragraphs and the texts the window was sent.
class WordDesignerInOffice : public testing::DesignerInOffice {
protected:
    WordDesignerInOffice() : DesignerInOffice({AddinHost::Word}) {}

    // A new document of these paragraphs, the formatting marks hidden.
    void NewDocument(const std::vector<std::u16string>& paragraphs) {
        // The previous document is closed while component_ still refers to it; the load below
        // replaces the reference.
        CloseDocument();
        auto desktop = css::frame::Desktop::create(context_);
        component_ = desktop->loadComponentFromURL(Ascii("private:factory/swriter"), Ascii("_blank"), 0, {});
        document_.set(component_, UNO_QUERY_THROW);
        auto text = document_->getText();
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            // A new document already has one empty paragraph, so a break goes before each text but
            // the first: three texts need two breaks.
            if (i > 0) text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            text->insertString(text->getEnd(), ToOUString(paragraphs[i]), false);
        }
        // Starts from a known state, so a run that leaves the marks switched on shows up in
        // FormattingMarksShown.
        ViewSettings()->setPropertyValue(Ascii("ShowNonprintingCharacters"), Any(false));
    }
    Reference<css::beans::XPropertySet> ViewSettings() {
        Reference<css::frame::XModel> model(document_, UNO_QUERY_THROW);
        return Reference<css::view::XViewSettingsSupplier>(model->getCurrentController(), UNO_QUERY_THROW)
            ->getViewSettings();
    }
    bool FormattingMarksShown() {
        // The extraction leaves `shown` alone when the value is no boolean; starting at true makes
        // the tests that expect false fail then.
        bool shown = true;
        ViewSettings()->getPropertyValue(Ascii("ShowNonprintingCharacters")) >>= shown;
        return shown;
    }
    void SelectAll() {
        auto cursor = document_->getText()->createTextCursor();
        cursor->gotoStart(false);
        cursor->gotoEnd(true);
        Select(Any(Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW)));
    }
    std::vector<std::u16string> Paragraphs() {
        std::vector<std::u16string> paragraphs;
        auto elements =
            Reference<css::container::XEnumerationAccess>(document_->getText(), UNO_QUERY_THROW)->createEnumeration();
        while (elements->hasMoreElements()) {
            std::u16string text = ToU16(Reference<css::text::XTextRange>(elements->nextElement(), UNO_QUERY_THROW)->getString());
            // A line break inside a paragraph reads as a newline; the visible sign sets it apart
            // from a paragraph's end and keeps failure messages on one line.
            for (char16_t& c : text) if (c == u'\n') c = u'↵';
            paragraphs.push_back(text);
        }
        return paragraphs;
    }
    std::string Click(const std::u16string& key) { return DesignerInOffice::Click(kWord, key); }

    Reference<css::text::XTextDocument> document_;
};

using testing::Checked;

TEST_F(WordDesignerInOffice, TheButtonsTranslateInTheDropDownsModeAndFailuresStopTheRun) {
    // The longest paragraph that is still sent; one more character makes it too long. The limit
    // counts characters here, though the message speaks of bytes.
    const std::u16string full(8192, u'x');
    struct Case {
        const char* name;
        std::vector<std::u16string> source;
        // Each line holds a paragraph's number and its answer: "3 0" answers the third paragraph
        // with 0.
        std::string results;  // the window's scripted answers
        // Includes the paragraph whose answer ended the run, as it had reached the window by then,
        // but not one that was too long to send.
        std::vector<std::u16string> sent;
        // Paragraphs translated before the run stopped keep their translation, and those from the
        // stop onwards keep their source.
        std::vector<std::u16string> after;
        // Empty where the run has to end without a message, as when the user ends it in the
        // window.
        std::string logged;
    } cases[] = {
        {"0 at the third paragraph", {u"One.", u"Two.", u"Three.", u"Four."}, "3 0\n",
         {u"One.", u"Two.", u"Three."}, {u"〔One.〕", u"〔Two.〕", u"Three.", u"Four."}, kRunFailed},
        {"-1: ended in the window", {u"One.", u"Two.", u"Three."}, "2 -1\n",
         {u"One.", u"Two."}, {u"〔One.〕", u"Two.", u"Three."}, ""},
        {"8,192 characters are sent, 8,193 are too many", {u"One.", full, full + u"y", u"Four."}, "",
         {u"One.", full}, {u"〔One.〕", u"〔" + full + u"〕", full + u"y", u"Four."}, kTooLong},
    };
    Checked([&] {
        // The drop-down starts at "対訳".
        NewDocument({u"Hello world."});
        SelectAll();
        EXPECT_EQ(Click(u"V4_EJTrans"), "");
        EXPECT_EQ(Paragraphs(), std::vector<std::u16string>{u"Hello world.↵〔Hello world.〕"});
        EXPECT_EQ(Sent(), std::vector<std::u16string>{u"Hello world."});
        EXPECT_FALSE(FormattingMarksShown());

        // The mode is chosen once and holds for the documents opened in the loop.
        EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The answers have to be in place before the click, as the whole run happens within
            // it.
            ScriptResults(c.results);
            NewDocument(c.source);
            SelectAll();
            const std::string logged = Click(u"V4_EJTrans");
            if (c.logged.empty()) EXPECT_EQ(logged, "");
            else EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
            // Expects only the paragraphs of this case, without those of the cases before.
            EXPECT_EQ(Sent(), c.sent);
            EXPECT_EQ(Paragraphs(), c.after);
            // Holds after failed runs too: stopping early must not leave the marks switched on.
            EXPECT_FALSE(FormattingMarksShown());
        }
    });
}

TEST_F(WordDesignerInOffice, EachDirectionTalksToItsWindowAsTheWindowExpects) {
    Checked([&] {
        NewDocument({u"Hello."});
        SelectAll();
        EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
        EXPECT_EQ(Click(u"V4_EJTrans"), "");
        // The calls are compared in order: the mode and title come before the start, and the
        // translated text is fetched before the stop.
        EXPECT_EQ(Calls(""), (std::vector<std::u16string>{u"SetGenerateMode(-1)", u"SetTitle(\"英和翻訳中(訳文のみ)\")",
                                                          u"StartTranslation(12)", u"ExecuteTranslation(\"Hello.\")",
                                                          u"GetTranslatedText()", u"StopTranslation()"}));
        NewDocument({u"これはペンです。"});
        SelectAll();
        EXPECT_EQ(Click(u"V4_JETrans"), "");
        EXPECT_EQ(Calls("SetGenerateMode"), std::vector<std::u16string>{});  // none in this direction
        // The source is gone because the mode chosen above also holds for this direction and this
        // new document. The translation is followed by a space here, unlike in the other
        // direction.
        EXPECT_EQ(Paragraphs(), std::vector<std::u16string>{u"〔これはペンです。〕 "});
    });
}

TEST_F(WordDesignerInOffice, SelectionsTheRunCannotTakeStopBeforeTheWindow) {
    Checked([&] {
        {
            SCOPED_TRACE("two ranges");
            NewDocument({u"Cat and dog.", u"Dog and cat."});
            auto search = Reference<css::util::XSearchable>(document_, UNO_QUERY_THROW);
            auto descriptor = search->createSearchDescriptor();
            // The search ignores case by default, so it finds "dog" in the first paragraph and
            // "Dog" in the second, which makes a selection of two ranges.
            descriptor->setSearchString(Ascii("Dog"));
            Select(Any(search->findAll(descriptor)));
            EXPECT_NE(Click(u"V4_EJTrans").find("ブロック選択時には翻訳を実行することができません。"), std::string::npos);
        }
        {
            SCOPED_TRACE("a text frame");
            NewDocument({u"Outside."});
            auto factory = Reference<css::lang::XMultiServiceFactory>(document_, UNO_QUERY_THROW);
            Reference<css::text::XTextFrame> frame(factory->createInstance(Ascii("com.sun.star.text.TextFrame")), UNO_QUERY_THROW);
            // The factory's frame belongs to no place in the text until it is inserted, so its own
            // text is set afterwards.
            document_->getText()->insertTextContent(document_->getText()->getEnd(), Reference<css::text::XTextContent>(frame, UNO_QUERY_THROW), false);
            frame->getText()->setString(Ascii("Inside."));
            Select(Any(frame));
            // Unlike the two ranges, a selected frame is passed over without a message, and its
            // text stays as it was.
            EXPECT_EQ(Click(u"V4_EJTrans"), "");
            EXPECT_EQ(frame->getText()->getString(), Ascii("Inside."));
        }
        {
            SCOPED_TRACE("no window registered");
            // Without its registry key the window cannot be created. This step comes last because
            // the key is not put back, and the earlier steps have to stop for their own reasons.
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ToNarrow(kEnglishToJapaneseWindow, CP_UTF8).c_str());
            NewDocument({u"Hello."});
            SelectAll();
            EXPECT_NE(Click(u"V4_EJTrans").find("翻訳モジュールの起動に失敗しました。\n"
                                                "テンゾ英和！ルリズ翻訳が正しくインストールされていることを確認してください。"),
                      std::string::npos);
            EXPECT_EQ(Paragraphs(), std::vector<std::u16string>{u"Hello."});
            EXPECT_FALSE(FormattingMarksShown());
        }
        // Covers all three steps: none of them let a paragraph through to the window.
        EXPECT_EQ(Sent(), std::vector<std::u16string>{});
    });
}

}  // namespace
}  // namespace mv::officeaddins
