// The real road: the package's designers inside a real headless office call
// the stand-in translation window program, which translates through the
// helper with the real engines; Japanese lands in the document and stays
// there after the file is saved and opened again.

#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <thread>

#include "officeaddins/suite/tests/designer_in_office.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_text.h"
#include "officeaddins/common/toolbar.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using office::ToU16;
using testing::Checked;

using office::Ascii;

// True as soon as one UTF-16 unit is kana (U+3040 to U+30FF) or a CJK ideograph (U+4E00 to
// U+9FFF). Hangul such as U+D55C lies outside both ranges, and so do the surrogate halves of a
// character like U+20BB7, so neither counts as Japanese here.
bool HasJapanese(const std::u16string& text) {
    for (char16_t c : text)
        if ((c >= 0x3040 && c <= 0x30ff) || (c >= 0x4e00 && c <= 0x9fff)) return true;
    return false;
}

// Registers the built programs and libraries before each test, then lets the base fixture bring up
// the office. The tests share its component_, context_, link_ and temp_ with the helper below.
class RealEngineInOffice : public testing::DesignerInOffice {
protected:
    // The flag is set in the constructor so that it already holds when the base SetUp runs.
    RealEngineInOffice() : DesignerInOffice({AddinHost::Word, AddinHost::PowerPoint2002, AddinHost::Excel}) {
        echoWindows_ = false;
    }

    void SetUp() override {
        // The windows' program draws without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Each program registers itself. A failed ASSERT leaves SetUp at once, so the base set-up
        // is not reached and the test body does not run.
        for (const char* program : {"PiloTransWindow", "PiloEngine", "PiloEJTransPref", "PiloJETransEngine"})
            ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
        // A library cannot be started on its own, so mvregsvr is given the path of each built
        // file.
        for (const char* library : {"libTenzoEngineLocator.so", "libTenzoHelper.so", "libPiloJETransPref.so"})
            ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile(library)})) << library;
        // Comes last: the environment variable and the registrations must be in place before the
        // base set-up goes on, since child processes take their environment at the moment they
        // start.
        DesignerInOffice::SetUp();
    }
    // Saves the document in `filter`'s format and opens the file again (hidden).
    void Reopen(const char* name, const char* filter) {
        // After this call component_ is a new document read from the file. References a caller
        // took from the earlier one belong to a closed document, so text and shapes must be
        // fetched again through component_.
        const std::filesystem::path file = temp_ / name;
        office::StoreDocument(component_, file, filter);
        CloseDocument();
        component_ = office::LoadDocument(context_, file);
    }
};

TEST_F(RealEngineInOffice, WriterImpressAndCalcGetJapaneseThatStaysAfterReopening) {
    Checked([&] {
        {
            SCOPED_TRACE("Writer");
            Reference<css::text::XTextDocument> document(Shown("private:factory/swriter"), UNO_QUERY_THROW);
            document->getText()->setString(Ascii("This is a pen."));
            // gotoEnd(true) moves only the end of the cursor and keeps its start, so the range
            // spans the whole text for the selection.
            auto all = document->getText()->createTextCursor();
            all->gotoEnd(true);
            Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
            // The mode, "translation only", has to be set before the translate command runs: the
            // later check that the English word is gone rests on it. An empty string is the
            // expected result of both clicks.
            EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans"), "");
            Reopen("writer.docx", "MS Word 2007 XML");
            const std::u16string text = ToU16(Reference<css::text::XTextDocument>(component_, UNO_QUERY_THROW)->getText()->getString());
            EXPECT_TRUE(HasJapanese(text)) << ToNarrow(text, CP_UTF8);
            EXPECT_EQ(text.find(u"pen"), std::u16string::npos);
        }
        {
            SCOPED_TRACE("Impress");
            // UNO sizes are in hundredths of a millimetre, so the box is 10 cm wide and 3 cm high.
            auto box = ShownTextBox(Ascii("I have a book."), css::awt::Size(10000, 3000));
            Select(Any(box));
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_EJTrans"), "");
            Reopen("impress.pptx", "Impress MS PowerPoint 2007 XML");
            // The slide is taken from the reopened file, so what is checked below is what the pptx
            // format kept.
            Reference<css::drawing::XShapes> reopened(
                Reference<css::drawing::XDrawPagesSupplier>(component_, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0),
                UNO_QUERY_THROW);
            std::u16string text;  // every shape's, the empty placeholders of the layout too
            // The order of shapes after reopening does not matter, because the texts are joined
            // and searched as one string.
            for (sal_Int32 i = 0; i < reopened->getCount(); ++i)
                text += ToU16(Reference<css::text::XText>(reopened->getByIndex(i), UNO_QUERY_THROW)->getString());
            EXPECT_TRUE(HasJapanese(text)) << ToNarrow(text, CP_UTF8);
            EXPECT_EQ(text.find(u"book"), std::u16string::npos);
        }
        {
            SCOPED_TRACE("Calc");
            // The presentation reopened above is still held in component_, so it is closed before
            // the spreadsheet takes its place.
            CloseDocument();
            component_ = office::NewDocument(context_, "private:factory/scalc");
            // The spreadsheet is created directly, not through the Shown helper the other parts
            // use, so its frame is made the active one here.
            Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
            // The sheet is looked up by its default name, and getByName throws if no sheet is
            // called that. The same name is expected again after the xlsx is reopened.
            Reference<css::sheet::XSpreadsheet> sheet(
                Reference<css::sheet::XSpreadsheetDocument>(component_, UNO_QUERY_THROW)->getSheets()->getByName(Ascii("Sheet1")),
                UNO_QUERY_THROW);
            // Cell positions are zero-based, column first and then row, so (0, 0) is the A1
            // selected next.
            Reference<css::text::XText>(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW)->setString(Ascii("The dog runs."));
            Select(Any(sheet->getCellRangeByName(Ascii("A1"))));
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_EJTrans"), "");
            Reopen("calc.xlsx", "Calc MS Excel 2007 XML");
            Reference<css::sheet::XSpreadsheet> reopened(
                Reference<css::sheet::XSpreadsheetDocument>(component_, UNO_QUERY_THROW)->getSheets()->getByName(Ascii("Sheet1")),
                UNO_QUERY_THROW);
            const std::u16string text =
                ToU16(Reference<css::text::XText>(reopened->getCellByPosition(0, 0), UNO_QUERY_THROW)->getString());
            EXPECT_TRUE(HasJapanese(text)) << ToNarrow(text, CP_UTF8);
        }
    });
}

// Characters the engine does not translate come back in the document
// exactly, in place; a sentence without English comes back as it stands.
TEST_F(RealEngineInOffice, EveryCharacterOutsideEnglishComesBackInWriter) {
    // Each entry must turn up unchanged in the result. U+1F600 and U+20BB7 take two UTF-16 units
    // each, so finding them also shows that no pair was split; the last entry is a whole Japanese
    // sentence.
    const std::u16string foreign[] = {u"caf\u00e9", u"Z\u00fcrich", u"Stra\u00dfe", u"Espa\u00f1a", u"\u00a9",
                                      u"\u20ac", u"\u2014", u"\U0001F600", u"\U00020BB7", u"\ud55c\uad6d\uc5b4",
                                      u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439",
                                      u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002"};
    Checked([&] {
        Reference<css::text::XTextDocument> document(Shown("private:factory/swriter"), UNO_QUERY_THROW);
        document->getText()->setString(office::ToOUString(
            u"I drank a caf\u00e9 in Z\u00fcrich. The Stra\u00dfe in Espa\u00f1a is \u00a9 2024. "
            u"It costs 5 \u20ac \u2014 cheap. I like \U0001F600 and \U00020BB7. "
            u"He said \ud55c\uad6d\uc5b4 and \u0420\u0443\u0441\u0441\u043a\u0438\u0439 to me. "
            u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002"));
        auto all = document->getText()->createTextCursor();
        all->gotoEnd(true);
        Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
        EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_TXOutputMode=訳のみ"), "");
        EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans"), "");
        // Read from the live document, without a save and reopening.
        const std::u16string text = ToU16(document->getText()->getString());
        EXPECT_TRUE(HasJapanese(text)) << ToNarrow(text, CP_UTF8);
        // The source already ends in a Japanese sentence, so HasJapanese would hold even for
        // untouched text. The missing English verb is what shows that a translation took place.
        EXPECT_EQ(text.find(u"drank"), std::u16string::npos) << ToNarrow(text, CP_UTF8);
        for (const std::u16string& piece : foreign)
            EXPECT_NE(text.find(piece), std::u16string::npos) << ToNarrow(piece, CP_UTF8) << " in " << ToNarrow(text, CP_UTF8);
    });
}

// The office is killed while the window program translates a long Writer
// selection: the program's run ends with its client, the supervisor starts
// the office again with the toolbar, the file saved before the run opens
// untouched, and a new run gets Japanese.
TEST_F(RealEngineInOffice, AnOfficeKilledMidRunEndsTheWindowsRunAndTheNextRunWorks) {
    Checked([&] {
        Reference<css::text::XTextDocument> document(Shown("private:factory/swriter"), UNO_QUERY_THROW);
        auto text = document->getText();
        // Long enough that the run is still going when the office is killed. The number in each
        // sentence lets single paragraphs be found again later.
        constexpr int kParagraphs = 1000;
        for (int i = 1; i <= kParagraphs; ++i) {
            // No break goes before the first sentence, so 1000 sentences need 999 breaks and no
            // empty paragraph stands at the top.
            if (i > 1) text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            text->insertString(text->getEnd(), Ascii(("The dog runs " + std::to_string(i) + " times.").c_str()), false);
        }
        const std::filesystem::path file = temp_ / "saved.docx";
        // Stored before the translation starts, so the file holds only the English text that is
        // compared after the restart.
        office::StoreDocument(component_, file, "MS Word 2007 XML");
        auto all = text->createTextCursor();
        all->gotoEnd(true);
        Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
        EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_TXOutputMode=訳のみ"), "");

        // Taken before the kill, so that a later rise in the count can only mean a new start.
        const int starts = office_.starts();
        // The click runs on its own thread so that this one is free to kill the office meanwhile.
        // An exception leaving a thread function would end the whole test program, hence the catch
        // for everything.
        std::thread run([&] {
            try {
                Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans");
            } catch (...) {
                // The office goes under the command.
            }
        });
        const auto windows = [] { return mv::testing::ProgramInstancesOfThisRuntime("PiloTransWindow"); };
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (windows().empty() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Lets the run get under way after the process appears, so the kill falls in the middle of
        // it. The check that follows confirms the program has not finished already.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_FALSE(windows().empty()) << "the window program translates";
        office_.Kill();
        // Joined before anything is released, because the click works with the same fixture state
        // from the other thread.
        run.join();
        // These references are proxies into the killed office. They are dropped before link_, the
        // connection they came through.
        document.clear();
        all.clear();
        text.clear();
        component_.clear();
        link_.reset();
        const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!windows().empty() && std::chrono::steady_clock::now() < ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(windows().empty()) << "the window program ends with its client";

        // The deadline counts from the moment the click was started, not from the kill: 60 plus
        // 120 seconds, so 180 in all.
        while (office_.starts() == starts && std::chrono::steady_clock::now() < limit + std::chrono::seconds(120))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_GT(office_.starts(), starts);
        // The new process needs a new link, and context_ must be taken from it before any document
        // can be loaded.
        link_ = office_.Connect(office::kOfficeStartLimit);
        context_ = office::RemoteContext(*link_);
        EXPECT_TRUE(link_->application().CommandBarsOf(office::DocumentKind::Text)->Has(std::u16string(kToolbarResource)));

        component_ = office::LoadDocument(context_, file);
        Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
        document.set(component_, UNO_QUERY_THROW);
        const std::u16string saved = ToU16(document->getText()->getString());
        EXPECT_FALSE(HasJapanese(saved));
        // The last sentence, "The dog runs 1000 times.", shows that the file was kept through to
        // its end.
        EXPECT_NE(saved.find(u"The dog runs " + ToU16(Ascii(std::to_string(kParagraphs).c_str())) + u" times."),
                  std::u16string::npos);
        // Only the first paragraph is selected: gotoStart(false) collapses the cursor at the top,
        // and gotoEndOfParagraph(true) stretches it to the end of that paragraph. This keeps the
        // second run short.
        auto first = document->getText()->createTextCursor();
        first->gotoStart(false);
        Reference<css::text::XParagraphCursor>(first, UNO_QUERY_THROW)->gotoEndOfParagraph(true);
        Select(Any(Reference<css::text::XTextRange>(first, UNO_QUERY_THROW)));
        // The mode is kept at a disconnection, which a killed office never had.
        EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_TXOutputMode=訳のみ"), "");
        EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans"), "");
        const std::u16string translated = ToU16(document->getText()->getString());
        // Writer's getString puts a newline between paragraphs, so the text before the first one
        // is the first paragraph.
        const std::u16string firstParagraph = translated.substr(0, translated.find(u'\n'));
        EXPECT_TRUE(HasJapanese(firstParagraph)) << ToNarrow(firstParagraph, CP_UTF8);
        // The second paragraph lay outside the selection and must still be in English.
        EXPECT_NE(translated.find(u"The dog runs 2 times."), std::u16string::npos);
    });
}

}  // namespace
}  // namespace mv::officeaddins
