// Oversized input through the designers inside a real headless office: the
// run ends as it should and the office stays alive.

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include <thread>

#include "officeaddins/common/toolbar.h"
#include "officeaddins/suite/tests/designer_in_office.h"
#include "officeaddins/suite/tests/writer_pages.h"
#include "platform/hosts/office/uno_client.h"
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
using testing::Checked;

using office::Ascii;

// Feeds the Word, PowerPoint and Excel designers megabyte texts, a whole-sheet selection and a
// 300-page document, and kills the office in the middle of a run. A test builds a document into
// component_, selects part of it, and has Click dispatch a toolbar command, which returns what the
// add-ins logged; an empty string means no message. Sent and Calls read the echo windows' calls
// file and delete it, so a result covers the time since the last read and leftovers must be
// drained first. After a kill, component_, link_ and context_ belong to a dead process and are
// built again before the next command.
class HostileInOffice : public testing::DesignerInOffice {
protected:
    // These hosts get LoadBehavior 3 in SetUp before the office starts, so a test that clicks
    // another designer needs its host added here.
    HostileInOffice() : DesignerInOffice({AddinHost::Word, AddinHost::PowerPoint2002, AddinHost::Excel}) {}

    // Hidden (a shown spreadsheet brings a headless office down), but active.
    Reference<css::sheet::XSpreadsheet> NewSheet() {
        // Closes the old document while component_ still refers to it; the next line overwrites
        // the reference.
        CloseDocument();
        component_ = office::NewDocument(context_, "private:factory/scalc");
        // Click takes its target from the active document and throws when there is none, and a
        // hidden document has to be made active by hand.
        Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
        Reference<css::sheet::XSpreadsheetDocument> document(component_, UNO_QUERY_THROW);
        // Relies on the default sheet name of an English office; getByName throws for a name that
        // does not exist.
        return Reference<css::sheet::XSpreadsheet>(document->getSheets()->getByName(Ascii("Sheet1")), UNO_QUERY_THROW);
    }
    // Asks the office itself through the connection, so it is called while the test's document is
    // still open and active.
    bool OfficeAlive() { return link_->application().ActiveDocument() != nullptr; }
};

// Lines of 100 characters, `count` of them, joined by `separator`.
std::u16string Lines(int count, const char16_t* separator) {
    std::u16string text;
    const std::u16string line(100, u'a');
    // The separator goes before each line but the first, so none trails: 5000 lines with "\n" give
    // 5000 * 100 + 4999 = 504,999 characters, about 1 MB in UTF-16.
    for (int i = 0; i < count; ++i) text += (i ? separator : u"") + line;
    return text;
}

TEST_F(HostileInOffice, AMegabyteCellAndTextBoxRunToTheirEndAndAWholeSheetIsTooWide) {
    Checked([&] {
        {
            SCOPED_TRACE("a 1 MB cell");
            auto sheet = NewSheet();
            const std::u16string big(1 << 19, u'b');  // 1 MB in two-byte characters
            Reference<css::text::XText>(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW)->setString(ToOUString(big));
            Select(Any(sheet->getCellRangeByName(Ascii("A1"))));
            // Chooses output of the translation alone, since with the source kept beside it the
            // length expected below would not hold.
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_EJTrans"), "");
            const auto text = Reference<css::text::XText>(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW)->getString();
            // 524,288 characters plus the two brackets of the echo window make 524,290; a cut or
            // split text would give another length.
            EXPECT_EQ(text.getLength(), static_cast<sal_Int32>(big.size() + 2));
            EXPECT_TRUE(OfficeAlive());
        }
        {
            SCOPED_TRACE("the whole sheet with its first and last cells filled");
            auto sheet = NewSheet();
            // XFD is column 16,384, so the last cell is (16383, 1048575) counted from zero.
            auto all = sheet->getCellRangeByName(Ascii("A1:XFD1048576"));
            Reference<css::text::XText>(all->getCellByPosition(0, 0), UNO_QUERY_THROW)->setString(Ascii("first"));
            // With both corners filled, the used area is as large as the selection, so leaving out
            // unused cells cannot make it small enough.
            Reference<css::text::XText>(all->getCellByPosition(16383, 1048575), UNO_QUERY_THROW)->setString(Ascii("last"));
            Select(Any(all));
            // Drops the calls of the 1 MB cell, which would otherwise show up in the check that no
            // window was called.
            Calls("");
            EXPECT_NE(Click(u"PiloExcel.PiloTXExcelDesigner", u"V4_EJTrans").find("翻訳対象となる選択範囲が広すぎます"),
                      std::string::npos);
            EXPECT_EQ(Calls(""), std::vector<std::u16string>{});  // no window at all
        }
        {
            SCOPED_TRACE("a 1 MB text box");
            auto box = ShownTextBox(ToOUString(Lines(5000, u"\n")));
            Select(Any(box));
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"PiloPowerPoint2002.PiloTXPPTDesigner", u"V4_EJTrans"), "");
            // The box is sent line by line, so there is one text for each of the 5000 lines.
            EXPECT_EQ(Sent().size(), 5000u);
            const auto text = Reference<css::text::XText>(box, UNO_QUERY_THROW)->getString();
            // Each line grows from 100 to 102 characters by its brackets and the 4999 line breaks
            // stay: 514,999 in all.
            EXPECT_EQ(text.getLength(), 5000 * 102 + 4999);
            EXPECT_TRUE(OfficeAlive());
        }
        {
            SCOPED_TRACE("a 2 MB paragraph after a short one");
            Reference<css::text::XTextDocument> document(Shown("private:factory/swriter"), UNO_QUERY_THROW);
            auto text = document->getText();
            text->setString(Ascii("Short."));
            // The end is asked for again at each insertion, because the text before it has grown.
            text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            text->insertString(text->getEnd(), ToOUString(std::u16string(1 << 20, u'c')), false);
            auto all = document->getText()->createTextCursor();
            // A new text cursor stands at the start of the text; moving it with true extends it,
            // so it spans both paragraphs.
            all->gotoEnd(true);
            Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
            // The message names a limit of 8 K bytes for one paragraph; this one has 1,048,576
            // two-byte characters.
            EXPECT_NE(Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans")
                          .find("段落のサイズが大きすぎます。翻訳実行できる１段落のサイズは８Ｋバイトまでです。"),
                      std::string::npos);
            // The short paragraph was sent before the long one was refused, so the size is checked
            // as the run reaches a paragraph, not for the whole selection beforehand.
            EXPECT_EQ(Sent(), std::vector<std::u16string>{u"Short."});
            EXPECT_TRUE(OfficeAlive());
        }
    });
}

// 300 A4 pages of 3,000 characters with a page-number field each, selected
// whole: every paragraph is translated, the fields stay, the office lives.
TEST_F(HostileInOffice, AThreeHundredPageSelectionRunsToItsEnd) {
    Checked([&] {
        constexpr int kPages = 300;
        // The document made next replaces component_, so the old one has to be closed through it
        // now.
        CloseDocument();
        auto document = testing::MakeWriterPages(context_, kPages);
        component_.set(document, UNO_QUERY_THROW);
        const auto pages = [&] {
            Reference<css::text::XPageCursor> cursor(
                Reference<css::text::XTextViewCursorSupplier>(
                    Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY_THROW)
                    ->getViewCursor(),
                UNO_QUERY_THROW);
            // This moves the visible cursor and with it the selection, so the pages are counted
            // before Select and then not again until the run is over.
            cursor->jumpToLastPage();
            return cursor->getPage();
        };
        // Checks the input itself: with fewer pages the rest of the test would prove less than its
        // name says.
        EXPECT_EQ(pages(), kPages);
        const auto all = document->getText()->createTextCursor();
        all->gotoEnd(true);
        Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
        EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_TXOutputMode=訳のみ"), "");
        EXPECT_EQ(Click(u"PiloWord.PiloTXWordDesigner", u"V4_EJTrans"), "");

        // One text a paragraph, a field as "＃".
        const auto sent = Sent();
        // An assertion that ends the test here, because front() and back() below must not be
        // called on an empty vector.
        ASSERT_EQ(sent.size(), static_cast<std::size_t>(kPages * testing::kParagraphsAPage));
        // "Page " is 5 characters, the field one and "The quick" 9, which makes the 15 compared.
        EXPECT_EQ(sent.front().substr(0, 15), u"Page ＃The quick");
        EXPECT_EQ(sent.back().size(), static_cast<std::size_t>(testing::kParagraphLength));
        Reference<css::container::XEnumeration> paragraphs =
            Reference<css::container::XEnumerationAccess>(document->getText(), UNO_QUERY_THROW)->createEnumeration();
        int count = 0, translated = 0;
        while (paragraphs->hasMoreElements()) {
            const rtl::OUString text =
                Reference<css::text::XTextRange>(paragraphs->nextElement(), UNO_QUERY_THROW)->getString();
            ++count;
            // Typed over, or before the source that keeps its field.
            translated += ToU16(text).starts_with(u"〔") ? 1 : 0;
        }
        // The number of paragraphs is the original one, so the run neither splits nor adds any,
        // even where the source stays beside its translation.
        EXPECT_EQ(count, kPages * testing::kParagraphsAPage);
        EXPECT_EQ(translated, count);
        int fields = 0;
        Reference<css::container::XEnumeration> each =
            Reference<css::text::XTextFieldsSupplier>(component_, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
        // An enumeration has no count, so the fields are stepped through one by one.
        for (; each->hasMoreElements(); each->nextElement()) ++fields;
        EXPECT_EQ(fields, kPages);
        // Brackets and kept sources make the text longer, so the page count may grow but must not
        // fall.
        EXPECT_GE(pages(), kPages);
        EXPECT_TRUE(OfficeAlive());
    });
}

// A document of 200 pieces ("Piece 1." …) saved in its office format and
// selected whole, in the host of one designer.
struct KilledRun {
    const char* host;
    std::u16string_view designer;
    // Picks the branch in MakeSelected and ReopenAndSelectFirst, and the command bars searched
    // after the restart.
    office::DocumentKind kind;
    const char* file;
    // The office's own name of the export filter; it has to fit the extension in `file`.
    const char* filter;
};

// Adds to the fixture a document of 200 pieces that can be made, saved and found again for any of
// the three document kinds.
class KilledMidRun : public HostileInOffice {
protected:
    // The full stop matters: without it "Piece 1" would also match the start of "Piece 10".
    std::string Piece(int i) { return "Piece " + std::to_string(i) + "."; }

    // Makes the document, saves it to `file` and selects all of it.
    void MakeSelected(const KilledRun& run, const std::filesystem::path& file) {
        switch (run.kind) {
        case office::DocumentKind::Text: {
            Reference<css::text::XTextDocument> document(Shown("private:factory/swriter"), UNO_QUERY_THROW);
            auto text = document->getText();
            for (int i = 1; i <= 200; ++i) {
                if (i > 1) text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
                text->insertString(text->getEnd(), Ascii(Piece(i).c_str()), false);
            }
            // Saved before anything is translated, so the file holds the plain pieces that
            // ReopenAndSelectFirst looks for.
            office::StoreDocument(component_, file, run.filter);
            auto all = text->createTextCursor();
            all->gotoEnd(true);
            Select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
            break;
        }
        case office::DocumentKind::Presentation: {
            std::string lines;
            for (int i = 1; i <= 200; ++i) lines += (i > 1 ? "\n" : "") + Piece(i);
            auto box = ShownTextBox(Ascii(lines.c_str()));
            office::StoreDocument(component_, file, run.filter);
            Select(Any(box));
            break;
        }
        case office::DocumentKind::Spreadsheet: {
            auto sheet = NewSheet();
            for (int i = 1; i <= 200; ++i)
                Reference<css::text::XText>(sheet->getCellByPosition(0, i - 1), UNO_QUERY_THROW)
                    ->setString(Ascii(Piece(i).c_str()));
            office::StoreDocument(component_, file, run.filter);
            Select(Any(sheet->getCellRangeByName(Ascii("A1:A200"))));
            break;
        }
        }
    }
    // Opens the saved file again as the active document, and selects its first piece.
    void ReopenAndSelectFirst(const KilledRun& run, const std::filesystem::path& file) {
        // A presentation is loaded into a new window of its own; the other kinds need their frame
        // activated for Click to reach them.
        if (run.kind == office::DocumentKind::Presentation) {
            component_ = css::frame::Desktop::create(context_)->loadComponentFromURL(
                ToOUString(u"file://" + std::filesystem::absolute(file).u16string()), Ascii("_blank"), 0, {});
        } else {
            component_ = office::LoadDocument(context_, file);
            Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
        }
        switch (run.kind) {
        case office::DocumentKind::Text: {
            auto text = Reference<css::text::XTextDocument>(component_, UNO_QUERY_THROW)->getText();
            // The first and last pieces together show that the file was read back from end to end.
            EXPECT_TRUE(text->getString().startsWith(Ascii("Piece 1.")));
            EXPECT_TRUE(text->getString().endsWith(Ascii("Piece 200.")));
            auto first = text->createTextCursor();
            first->gotoStart(false);
            // "Piece 1." is 8 characters long, so exactly the first piece is selected.
            first->goRight(8, true);
            Select(Any(Reference<css::text::XTextRange>(first, UNO_QUERY_THROW)));
            break;
        }
        case office::DocumentKind::Presentation: {
            Reference<css::container::XIndexAccess> shapes(
                Reference<css::drawing::XDrawPagesSupplier>(component_, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0),
                UNO_QUERY_THROW);
            Reference<css::text::XText> box;
            // The slide may hold other shapes, so the box is found by its text; a shape without
            // text yields an empty reference and is passed over.
            for (sal_Int32 i = 0; i < shapes->getCount() && !box.is(); ++i) {
                Reference<css::text::XText> text(shapes->getByIndex(i), UNO_QUERY);
                if (text.is() && text->getString().startsWith(Ascii("Piece 1."))) box = text;
            }
            ASSERT_TRUE(box.is());
            EXPECT_TRUE(box->getString().endsWith(Ascii("Piece 200.")));
            // The shape is selected as a whole and would send all 200 pieces, so it is cut down to
            // the one the caller expects.
            box->setString(Ascii("Piece 1."));
            Select(Any(Reference<css::drawing::XShape>(box, UNO_QUERY_THROW)));
            break;
        }
        case office::DocumentKind::Spreadsheet: {
            Reference<css::sheet::XSpreadsheet> sheet(
                Reference<css::sheet::XSpreadsheetDocument>(component_, UNO_QUERY_THROW)->getSheets()->getByName(Ascii("Sheet1")),
                UNO_QUERY_THROW);
            for (int row : {0, 199})
                EXPECT_EQ(Reference<css::text::XText>(sheet->getCellByPosition(0, row), UNO_QUERY_THROW)->getString(),
                          Ascii(Piece(row + 1).c_str()));
            Select(Any(sheet->getCellRangeByName(Ascii("A1"))));
            break;
        }
        }
    }
};

// The office is killed while a window translates the third piece: the
// supervisor starts it again with the toolbar, the file saved before the run
// opens whole, and a new run works.
TEST_F(KilledMidRun, TheOfficeIsStartedAgainAndTheNextRunWorks) {
    const KilledRun runs[] = {
        {"Writer", u"PiloWord.PiloTXWordDesigner", office::DocumentKind::Text, "saved.docx", "MS Word 2007 XML"},
        {"Impress", u"PiloPowerPoint2002.PiloTXPPTDesigner", office::DocumentKind::Presentation, "saved.pptx",
         "Impress MS PowerPoint 2007 XML"},
        {"Calc", u"PiloExcel.PiloTXExcelDesigner", office::DocumentKind::Spreadsheet, "saved.xlsx",
         "Calc MS Excel 2007 XML"},
    };
    for (const KilledRun& each : runs) {
        SCOPED_TRACE(each.host);
        Checked([&] {
            const std::filesystem::path file = temp_ / each.file;
            MakeSelected(each, file);
            // Empties the calls file, since texts() below counts whatever lines it holds.
            Sent();
            // At 50 ms a text, 200 pieces take at least 10 seconds, which leaves time to kill the
            // office after the third. A window reads the delay when it is created, so the file
            // must exist before the click.
            std::ofstream(calls_.string() + ".delay") << 50;

            // Taken before the kill; a higher number later is the sign that the supervisor has
            // started the office again.
            const int starts = office_.starts();
            // Click does not return until the command ends, so it runs on its own thread while
            // this one watches the calls file.
            std::thread run([&] {
                // The dispatch fails when the office dies, and an exception leaving a thread would
                // terminate the whole test program.
                try {
                    Click(each.designer, u"V4_EJTrans");
                } catch (...) {
                    // The office goes under the command.
                }
            });
            const auto texts = [&] {
                // Reads the file without removing it, unlike Sent(), because the window is still
                // appending and the count must keep adding up.
                std::ifstream calls(calls_);
                int count = 0;
                for (std::string line; std::getline(calls, line);) count += line.rfind("ExecuteTranslation", 0) == 0;
                return count;
            };
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (texts() < 3 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Not an ASSERT: leaving the lambda here would destroy a thread that is not yet
            // joined, which terminates the program.
            EXPECT_GE(texts(), 3);
            office_.Kill();
            // The thread uses link_, so it has to be over before link_ is reset below.
            run.join();
            // A few more texts may slip in between the poll and the kill, but far fewer than 200.
            EXPECT_LT(texts(), 10);  // the run ended with its office
            // Only the reference is dropped; closing the document would be a call into the dead
            // office.
            component_.clear();
            link_.reset();
            // Without this file the windows of the new office start with a delay of 0.
            std::filesystem::remove(calls_.string() + ".delay");

            // The limit began with the run, so waiting for the restart ends at most 180 seconds
            // after that point.
            while (office_.starts() == starts && std::chrono::steady_clock::now() < limit + std::chrono::seconds(120))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_GT(office_.starts(), starts);
            link_ = office_.Connect(office::kOfficeStartLimit);
            context_ = office::RemoteContext(*link_);
            EXPECT_TRUE(link_->application().CommandBarsOf(each.kind)->Has(std::u16string(kToolbarResource)));

            ReopenAndSelectFirst(each, file);
            // Drops the killed run's lines, which are still in the calls file.
            Sent();
            EXPECT_EQ(Click(each.designer, u"V4_EJTrans"), "");
            // One text and no more: nothing of the interrupted run is taken up again.
            EXPECT_EQ(Sent(), std::vector<std::u16string>{u"Piece 1."});
        });
    }
}

}  // namespace
}  // namespace mv::officeaddins
