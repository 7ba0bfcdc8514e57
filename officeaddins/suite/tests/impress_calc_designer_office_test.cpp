// The presentation and spreadsheet designers from the package, inside a real
// headless office: the toolbar's commands dispatched in the active window
// translate the selected text box or cells through an echo window.

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/DrawViewMode.hpp>
#include <com/sun/star/drawing/ShapeCollection.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapeGrouper.hpp>
#include <com/sun/star/presentation/XPresentationPage.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>

#include <algorithm>
#include <thread>

#include "officeaddins/common/tests/recording_components.h"
#include "officeaddins/suite/tests/designer_in_office.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/win32/codepage.h"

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

// Runs the presentation and spreadsheet designers in a headless office and compares what they send
// to the echo windows and the panel component with what they leave in the document. Both fixtures
// build a document into component_, select part of it and dispatch a command through Click, whose
// result is the log written meanwhile. Sent, Calls and Panel delete the file they read, so a run
// can be examined through Sent or through Calls but not both. The output mode set by one command
// stays in force for later ones, also in a new document.
constexpr char16_t kPresentation[] = u"PiloPowerPoint2002.PiloTXPPTDesigner";
constexpr char16_t kSheet[] = u"PiloExcel.PiloTXExcelDesigner";

// A designer in the office with the panel buttons' button utility and panel
// component served inside it (the office takes their calls file from its
// environment at its start).
class PanelDesignerInOffice : public testing::DesignerInOffice {
protected:
    using DesignerInOffice::DesignerInOffice;
    // The base SetUp starts the office, so it comes last: the registration and the variable have
    // to be in place by then.
    void SetUp() override {
        testing::RegisterRecordingComponents(MV_RECORDING_COMPONENTS);
        setenv("MV_RECORDING_CALLS", calls_.c_str(), 1);
        DesignerInOffice::SetUp();
    }
    // The office is stopped by the base before the variable it was started with is taken away.
    void TearDown() override {
        DesignerInOffice::TearDown();
        unsetenv("MV_RECORDING_CALLS");
    }
    // What the panel component received since the last call.
    std::string Panel() {
        // The panel's calls lie beside the windows' calls in a file of their own, so reading one
        // leaves the other. No file means nothing was received and gives an empty string.
        const std::string file = calls_.string() + ".panel";
        const std::string said = std::filesystem::exists(file) ? mv::testing::ReadFile(file) : std::string();
        std::filesystem::remove(file);
        return said;
    }
};

// Works on shown presentations, whose context toolbars are switched off after each load because
// the tests change views.
class PresentationDesignerInOffice : public PanelDesignerInOffice {
protected:
    PresentationDesignerInOffice() : PanelDesignerInOffice({AddinHost::PowerPoint2002}) {}

    // A new presentation with one text box of this text, the box selected.
    Reference<css::text::XText> NewTextBox(const std::u16string& text) {
        CloseDocument();
        component_ = css::frame::Desktop::create(context_)->loadComponentFromURL(Ascii("private:factory/simpress"),
                                                                               Ascii("_blank"), 0, {});
        // Has to follow the load at once, as the setting belongs to the new document's frame and
        // must be there before any view switch.
        WithoutContextToolbars();
        Reference<css::drawing::XDrawPagesSupplier> pages(component_, UNO_QUERY_THROW);
        Reference<css::drawing::XShapes> page(pages->getDrawPages()->getByIndex(0), UNO_QUERY_THROW);
        Reference<css::drawing::XShape> box(Reference<css::lang::XMultiServiceFactory>(component_, UNO_QUERY_THROW)
                                                ->createInstance(Ascii("com.sun.star.drawing.TextShape")),
                                            UNO_QUERY_THROW);
        // Positions and sizes are in hundredths of a millimetre, so the box is 8 cm by 3 cm.
        box->setPosition(css::awt::Point(1000, 1000));
        box->setSize(css::awt::Size(8000, 3000));
        // The shape has to be on the page before it gets its text; a shape that is not yet on a
        // page cannot hold any.
        page->add(box);
        Reference<css::text::XText> boxText(box, UNO_QUERY_THROW);
        boxText->setString(ToOUString(text));
        Select(Any(box));
        // The caller keeps this reference to read the box again after a run.
        return boxText;
    }
    std::string Click(const std::u16string& key) { return DesignerInOffice::Click(kPresentation, key); }

    // Fetches the first slide from component_ on each call, so after Reopen it gives the slide of
    // the loaded file.
    Reference<css::drawing::XDrawPage> Page() {
        return Reference<css::drawing::XDrawPage>(
            Reference<css::drawing::XDrawPagesSupplier>(component_, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0),
            UNO_QUERY_THROW);
    }
    // `to` may be a slide or its notes page. The shape is on that page when this returns, so a
    // caller can set its text or properties straight away.
    Reference<css::drawing::XShape> AddShape(const char* service, int x, int y, const Reference<css::drawing::XShapes>& to) {
        Reference<css::drawing::XShape> shape(
            Reference<css::lang::XMultiServiceFactory>(component_, UNO_QUERY_THROW)->createInstance(Ascii(service)),
            UNO_QUERY_THROW);
        shape->setPosition(css::awt::Point(x, y));
        shape->setSize(css::awt::Size(6000, 2000));
        to->add(shape);
        return shape;
    }
    Reference<css::drawing::XShape> AddTextBox(const std::u16string& text, int x, int y,
                                               const Reference<css::drawing::XShapes>& to) {
        auto box = AddShape("com.sun.star.drawing.TextShape", x, y, to);
        Reference<css::text::XText>(box, UNO_QUERY_THROW)->setString(ToOUString(text));
        return box;
    }
    // A picture of one pixel.
    void AddPicture(const Reference<css::drawing::XShapes>& page) {
        static const unsigned char png[] = {0x89,0x50,0x4e,0x47,0x0d,0x0a,0x1a,0x0a,0x00,0x00,0x00,0x0d,0x49,0x48,0x44,0x52,0x00,0x00,0x00,0x01,0x00,0x00,0x00,0x01,0x08,0x06,0x00,0x00,0x00,0x1f,0x15,0xc4,0x89,0x00,0x00,0x00,0x0d,0x49,0x44,0x41,0x54,0x78,0xda,0x63,0x64,0x60,0xf8,0x5f,0x0f,0x00,0x02,0x87,0x01,0x80,0xeb,0x47,0xba,0x92,0x00,0x00,0x00,0x00,0x49,0x45,0x4e,0x44,0xae,0x42,0x60,0x82};
        const std::filesystem::path file = temp_ / "pixel.png";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the office, another process, reads it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
        css::beans::PropertyValue url;
        url.Name = Ascii("URL");
        url.Value <<= FileUrl(file);
        auto graphic = css::graphic::GraphicProvider::create(context_)->queryGraphic(css::uno::Sequence<css::beans::PropertyValue>(&url, 1));
        // Placed to the right of the first text box, which ends at 1000 + 8000 = 9000.
        auto picture = AddShape("com.sun.star.drawing.GraphicObjectShape", 12000, 1000, page);
        Reference<css::beans::XPropertySet>(picture, UNO_QUERY_THROW)->setPropertyValue(Ascii("Graphic"), Any(graphic));
    }
    // The path is not escaped, so it must hold no character that a URL would need escaped.
    static rtl::OUString FileUrl(const std::filesystem::path& file) {
        return ToOUString(u"file://" + std::filesystem::absolute(file).u16string());
    }
    // Saves the presentation as .pptx and shows the file again. The stored
    // presentation stays open: the headless office now and then crashes
    // closing a presentation it has just made.
    void Reopen(const char* name) {
        const std::filesystem::path file = temp_ / name;
        office::StoreDocument(component_, file, "Impress MS PowerPoint 2007 XML");
        // Keeps the stored presentation referenced while component_ moves on, so CloseDocument
        // will close just the reopened one.
        stored_.push_back(component_);
        component_ = css::frame::Desktop::create(context_)->loadComponentFromURL(
            FileUrl(file), Ascii("_blank"), 0, {});
        // The reopened file has a frame and layout manager of its own, so the toolbars are
        // switched off again.
        WithoutContextToolbars();
    }
    void TearDown() override {
        // These references point into the office and have to go before the base drops the
        // connection and stops it.
        stored_.clear();
        PanelDesignerInOffice::TearDown();
    }
    std::vector<Reference<css::lang::XComponent>> stored_;
    // The toolbars a view switch (slide sorter, notes page) brings in have no
    // window in a headless office, and enabling their items aborts it; the
    // add-in's own toolbar is not one of them.
    void WithoutContextToolbars() {
        // Goes through the current controller, so the presentation must already be loaded into a
        // window.
        Reference<css::beans::XPropertySet> frame(
            Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame(), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> layout(frame->getPropertyValue(Ascii("LayoutManager")), UNO_QUERY_THROW);
        // Stops the office from bringing in toolbars as the context changes; the line after next
        // hides those already laid out.
        layout->setPropertyValue(Ascii("AutomaticToolbars"), Any(false));
        Reference<css::frame::XLayoutManager>(layout, UNO_QUERY_THROW)->setVisible(false);
    }
    // The shapes of the first slide whose text starts with `prefix`.
    Reference<css::text::XText> Find(const std::u16string& prefix) {
        // Returns the first match in the page's own order.
        Reference<css::container::XIndexAccess> shapes(Page(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
            Reference<css::text::XText> text(shapes->getByIndex(i), UNO_QUERY);
            if (text.is() && ToU16(text->getString()).rfind(prefix, 0) == 0) return text;
        }
        // Checked reports this as a failure. OnceMoreIfTheOfficeDies does not catch it, so a
        // missing text is not mistaken for a dead office and tried again.
        throw std::runtime_error("no shape with that text");
    }
    // Sends the office's own commands, such as view switches, to the active document, so a
    // presentation must be open and active.
    void Dispatch(const char16_t* command) { link_->application().ActiveDocument()->Dispatch(command); }
};

TEST_F(PresentationDesignerInOffice, TheSelectedBoxIsTranslatedLineByLineAndAFailureStopsTheRun) {
    Checked([&] {
        auto box = NewTextBox(u"Alpha\nBeta");
        EXPECT_EQ(Click(u"V4_EJTrans"), "");  // "対訳" until the user chooses
        // In this mode a translation is put on a new line below its source, so two lines become
        // four.
        EXPECT_EQ(ToU16(box->getString()), u"Alpha\n〔Alpha〕\nBeta\n〔Beta〕");
        EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"Alpha", u"Beta"}));

        EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
        // The second text answers 0, a failure, in place of 1. A window reads this when it is
        // created, so it is written before the click.
        ScriptResults("2 0\n");
        box = NewTextBox(u"Alpha\nBeta\nGamma");
        EXPECT_NE(Click(u"V4_JETrans").find("翻訳処理中にエラーが発生しました。処理を中断します。"), std::string::npos);
        // Alpha was already replaced when Beta failed, and it stays so; nothing is rolled back.
        EXPECT_EQ(ToU16(box->getString()), u"〔Alpha〕\nBeta\nGamma");
        // Gamma is missing because the run stopped at the failure instead of going on to the next
        // line.
        EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"Alpha", u"Beta"}));

        NewTextBox(u"Alpha");
        // An empty value clears the selection that NewTextBox made.
        Select(Any());
        EXPECT_NE(Click(u"V4_EJTrans").find("翻訳したい文章を選択してください。"), std::string::npos);
        EXPECT_EQ(Sent(), std::vector<std::u16string>{});
    });
}

// A slide with a text box, a group of two boxes, a 2 x 2 table and a picture,
// read back from a .pptx: the selected slide sends every text in order and
// leaves the picture; on the notes page the placeholders stay as they are.
TEST_F(PresentationDesignerInOffice, ASelectedSlideTheNotesPageAndPictures) {
    // The scenario may run a second time in a new office, so it builds its whole document itself
    // and uses nothing made outside.
    Checked([&] { OnceMoreIfTheOfficeDies([&] {
        NewTextBox(u"Box");
        Reference<css::drawing::XShapes> page(Page(), UNO_QUERY_THROW);
        Reference<css::drawing::XShapes> items = css::drawing::ShapeCollection::create(context_);
        // The boxes are put on the slide first and then collected, since grouping works on shapes
        // the page already has.
        items->add(AddTextBox(u"First item", 1000, 4000, page));
        items->add(AddTextBox(u"Second item", 8000, 4000, page));
        Reference<css::drawing::XShapeGrouper>(Page(), UNO_QUERY_THROW)->group(items);
        auto table = AddShape("com.sun.star.drawing.TableShape", 1000, 8000, page);
        Reference<css::table::XColumnRowRange> model(
            Reference<css::beans::XPropertySet>(table, UNO_QUERY_THROW)->getPropertyValue(Ascii("Model")),
            UNO_QUERY_THROW);
        // A new table has one column and one row; one more of each makes it 2 x 2.
        model->getColumns()->insertByIndex(0, 1);
        model->getRows()->insertByIndex(0, 1);
        const char16_t* cellTexts[] = {u"a1", u"b1", u"a2", u"b2"};
        // The index runs along the rows: i = 2 gives column 2 % 2 = 0 and row 2 / 2 = 1, the cell
        // "a2".
        for (int i = 0; i < 4; ++i)
            Reference<css::text::XText>(Reference<css::table::XCellRange>(model, UNO_QUERY_THROW)->getCellByPosition(i % 2, i / 2),
                                        UNO_QUERY_THROW)
                ->setString(ToOUString(cellTexts[i]));
        AddPicture(page);
        Reference<css::drawing::XShapes> notes(
            Reference<css::presentation::XPresentationPage>(Page(), UNO_QUERY_THROW)->getNotesPage(), UNO_QUERY_THROW);
        AddTextBox(u"Notes box", 1000, 20000, notes);
        Reopen("slide.pptx");
        // Counted after the reload, to show later that the run neither adds nor removes a shape.
        const sal_Int32 shapes = Reference<css::container::XIndexAccess>(Page(), UNO_QUERY_THROW)->getCount();

        {
            SCOPED_TRACE("the picture alone");
            Reference<css::container::XIndexAccess> all(Page(), UNO_QUERY_THROW);
            // The picture is found by its service, so the test does not depend on where the file
            // puts it among the shapes.
            for (sal_Int32 i = 0; i < all->getCount(); ++i) {
                Reference<css::lang::XServiceInfo> shape(all->getByIndex(i), UNO_QUERY_THROW);
                if (shape->supportsService(Ascii("com.sun.star.drawing.GraphicObjectShape"))) Select(all->getByIndex(i));
            }
            // Drops earlier calls, so the empty list below speaks for this click alone.
            Calls("");
            EXPECT_EQ(Click(u"V4_EJTrans"), "");  // no message
            EXPECT_EQ(Calls(""), std::vector<std::u16string>{});  // no window
        }
        {
            SCOPED_TRACE("the slide in the slide sorter");
            Dispatch(u".uno:DiaMode");
            const Reference<css::drawing::XDrawPage> slide = Page();
            // The slide sorter selects whole slides, and takes them as a sequence of pages rather
            // than as shapes.
            Select(Any(css::uno::Sequence<Reference<css::drawing::XDrawPage>>(&slide, 1)));
            Click(u"V4_PanelCommand10");
            EXPECT_EQ(Panel(), "Command(3, \"\")\nGetHwnd()\nShow()\n");  // the slide sorter gives no text
            EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
            EXPECT_EQ(Click(u"V4_EJTrans"), "");
            // The group is entered item by item and the table read row by row; the picture adds no
            // text.
            EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"Box", u"First item", u"Second item", u"a1", u"b1", u"a2",
                                                           u"b2"}));
            // Goes back to the normal view before the slide is examined and the next view is
            // chosen.
            Dispatch(u".uno:NormalMultiPaneGUI");
            EXPECT_EQ(ToU16(Find(u"〔Box")->getString()), u"〔Box〕");
            EXPECT_EQ(Reference<css::container::XIndexAccess>(Page(), UNO_QUERY_THROW)->getCount(), shapes);
        }
        {
            SCOPED_TRACE("the notes page");
            Reference<css::drawing::XShapes> notes(
                Reference<css::presentation::XPresentationPage>(Page(), UNO_QUERY_THROW)->getNotesPage(),
                UNO_QUERY_THROW);
            Reference<css::text::XText> placeholder, box;
            for (sal_Int32 i = 0; i < notes->getCount(); ++i) {
                Reference<css::lang::XServiceInfo> shape(notes->getByIndex(i), UNO_QUERY_THROW);
                // The notes placeholder comes back from the file as a text shape.
                Reference<css::beans::XPropertySet> properties(shape, UNO_QUERY_THROW);
                // The notes page also holds a preview of the slide, which is a presentation object
                // too, so page shapes are excluded to leave the notes placeholder.
                if (properties->getPropertyValue(Ascii("IsPresentationObject")).get<bool>() &&
                    !shape->supportsService(Ascii("com.sun.star.drawing.PageShape")))
                    placeholder.set(shape, UNO_QUERY);
                else if (Reference<css::text::XText> text{shape, UNO_QUERY}; text.is() && text->getString() == "Notes box")
                    box = text;
            }
            // Ends the scenario here if the shape was not found, since the calls below would fail
            // on an empty reference.
            ASSERT_TRUE(placeholder.is());
            ASSERT_TRUE(box.is());
            placeholder->setString(Ascii("A note"));  // empty notes do not travel in the file
            Dispatch(u".uno:NotesMode");
            // The view changes after the command returns; a selection made before is lost.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // Starts as a mode other than the awaited one, so that a property that cannot be read
            // ends the loop and fails the assertion after it.
            css::drawing::DrawViewMode mode = css::drawing::DrawViewMode_DRAW;
            while ((Reference<css::beans::XPropertySet>(
                        Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY_THROW)
                            ->getPropertyValue(Ascii("DrawViewMode")) >>= mode) &&
                   mode != css::drawing::DrawViewMode_NOTES && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Selecting in the wrong view would make the checks below meaningless, so the scenario
            // stops if the notes view has not come within 20 seconds.
            ASSERT_EQ(mode, css::drawing::DrawViewMode_NOTES);
            Reference<css::drawing::XShapes> both = css::drawing::ShapeCollection::create(context_);
            both->add(Reference<css::drawing::XShape>(placeholder, UNO_QUERY_THROW));
            both->add(Reference<css::drawing::XShape>(box, UNO_QUERY_THROW));
            Select(Any(both));
            EXPECT_EQ(Click(u"V4_EJTrans"), "");
            // Of the two selected shapes just the ordinary box is sent; the placeholder is passed
            // over although it has text.
            EXPECT_EQ(Sent(), std::vector<std::u16string>{u"Notes box"});
            EXPECT_EQ(ToU16(placeholder->getString()), u"A note");
            Select(Any(Reference<css::drawing::XShape>(placeholder, UNO_QUERY_THROW)));
            Calls("");
            // With nothing but the placeholder selected, the run ends quietly: no message and, as
            // the next line shows, no window call.
            EXPECT_EQ(Click(u"V4_EJTrans"), "");
            EXPECT_EQ(Calls(""), std::vector<std::u16string>{});
            Dispatch(u".uno:NormalMultiPaneGUI");
        }
    }); });
}

// Text being edited in a box: the panel buttons get the selected lines joined
// by CR LF pairs, and a translation outlives the end of the edit.
TEST_F(PresentationDesignerInOffice, TextBeingEditedGivesThePanelTextAndIsTranslatedInPlace) {
    Checked([&] {
        // Two CR LF pairs stand between two filled lines, but one pair where the line before or
        // after the break is empty.
        const struct {
            const char16_t* text;
            const char* panel;
        } cases[] = {
            {u"A\nB", "A\r\n\r\nB"},
            {u"\nA", "\r\nA"},
            {u"A\n", "A\r\n"},
        };
        for (const auto& each : cases) {
            SCOPED_TRACE(ToNarrow(each.text, CP_UTF8));
            NewTextBox(each.text);
            // Starts editing the selected box; SelectAll must come after it, so that it takes the
            // text inside the box and not the shapes on the slide.
            Dispatch(u".uno:Text");
            Dispatch(u".uno:SelectAll");
            Click(u"V4_PanelCommand10");
            EXPECT_EQ(Panel(), std::string("Command(3, \"") + each.panel + "\")\nGetHwnd()\nShow()\n");
        }
        auto box = NewTextBox(u"Edited\nhere");
        Dispatch(u".uno:Text");
        Dispatch(u".uno:SelectAll");
        EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
        EXPECT_EQ(Click(u"V4_EJTrans"), "");
        EXPECT_EQ(Sent(), (std::vector<std::u16string>{u"Edited", u"here"}));


        // Both lines are replaced and the break between them is kept.
        EXPECT_EQ(ToU16(box->getString()), u"〔Edited〕\n〔here〕");
    });
}

// Works on hidden spreadsheets, which have to be activated after each load, and addresses the
// cells of Sheet1 by names such as "B2".
class SheetDesignerInOffice : public PanelDesignerInOffice {
protected:
    SheetDesignerInOffice() : PanelDesignerInOffice({AddinHost::Excel}) {}

    // A new spreadsheet, hidden (a shown one brings a headless office down)
    // but the active component, so that the toolbar's command reaches it.
    void NewSheet() {
        CloseDocument();
        component_ = office::NewDocument(context_, "private:factory/scalc");
        Reference<css::frame::XModel> model(component_, UNO_QUERY_THROW);
        // Without this Click would find no active document and throw.
        model->getCurrentController()->getFrame()->activate();
    }
    // A spreadsheet saved as .xlsx and opened again from the file, active.
    void Reopen(const char* name) {
        const std::filesystem::path file = temp_ / name;
        office::StoreDocument(component_, file, "Calc MS Excel 2007 XML");
        // Unlike a presentation, the stored workbook is closed before its file is loaded, so the
        // cells read afterwards come from the file.
        CloseDocument();
        component_ = office::LoadDocument(context_, file);
        Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
    }
    // Looked up anew on each call, so it follows component_ to a reopened workbook.
    Reference<css::sheet::XSpreadsheet> Sheet() {
        Reference<css::sheet::XSpreadsheetDocument> document(component_, UNO_QUERY_THROW);
        return Reference<css::sheet::XSpreadsheet>(document->getSheets()->getByName(Ascii("Sheet1")), UNO_QUERY_THROW);
    }
    // A one-cell name gives a range of one cell, whose only position is (0, 0); for a larger range
    // this would be its top-left cell.
    Reference<css::table::XCell> Cell(const char* name) {
        return Sheet()->getCellRangeByName(Ascii(name))->getCellByPosition(0, 0);
    }
    // Sets the content as plain text; a formula has to go through setFormula to be calculated.
    void SetText(const char* name, const std::u16string& text) {
        Reference<css::text::XText>(Cell(name), UNO_QUERY_THROW)->setString(ToOUString(text));
    }
    // Gives the text as displayed, so a formula cell yields its result and not the formula.
    std::u16string Text(const char* name) { return ToU16(Reference<css::text::XText>(Cell(name), UNO_QUERY_THROW)->getString()); }
    void SelectCells(const char* name) { Select(Any(Sheet()->getCellRangeByName(Ascii(name)))); }
    // The top-left cell of the current selection, as "B3".
    std::u16string Selected() {
        Reference<css::sheet::XCellRangeAddressable> range(
            Reference<css::view::XSelectionSupplier>(
                Reference<css::frame::XModel>(component_, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY_THROW)
                ->getSelection(),
            UNO_QUERY_THROW);
        const auto address = range->getRangeAddress();
        // One letter is enough for columns A to Z only. Both indexes count from zero: column 1 and
        // row 1 give "B2".
        return std::u16string{static_cast<char16_t>(u'A' + address.StartColumn)} +
               ToU16(rtl::OUString::number(address.StartRow + 1));
    }
    std::string Click(const std::u16string& key) { return DesignerInOffice::Click(kSheet, key); }
};

TEST_F(SheetDesignerInOffice, TheCellsOfTheSelectionAreTranslatedOneByOne) {
    Checked([&] {
        NewSheet();
        for (const char* name : {"B2", "C2", "B3", "C3"}) SetText(name, u"cell " + ToU16(Ascii(name)));
        // Six cells, of which D2 and D3 are empty and lie outside the used area B2:C3.
        SelectCells("B2:D3");
        EXPECT_EQ(Click(u"V4_TXOutputMode=訳のみ"), "");
        EXPECT_EQ(Click(u"V4_EJTrans"), "");
        EXPECT_EQ(Text("B2"), u"〔cell B2〕");
        EXPECT_EQ(Text("C3"), u"〔cell C3〕");
        EXPECT_EQ(Text("D3"), u"");
        // The progress range counts the four cells inside the used area, not the six selected.
        EXPECT_EQ(Calls("SetRange("), std::vector<std::u16string>{u"0, 4"});

        // The third text fails, so A3 is the cell where the run should stop.
        ScriptResults("3 0\n");
        NewSheet();
        for (const char* name : {"A1", "A2", "A3", "A4"}) SetText(name, u"cell " + ToU16(Ascii(name)));
        SelectCells("A1:A4");
        EXPECT_NE(Click(u"V4_EJTrans").find("翻訳中にエラーが発生しました"), std::string::npos);
        // The translation stands alone here because the mode chosen above still applies in the new
        // spreadsheet.
        EXPECT_EQ(Text("A2"), u"〔cell A2〕");
        // The failed cell keeps its source, while the cells before it keep their translations.
        EXPECT_EQ(Text("A3"), u"cell A3");

        // A selection of several separate ranges needs this container, as a plain cell range is
        // always one rectangle.
        Reference<css::sheet::XSheetCellRangeContainer> two(
            Reference<css::lang::XMultiServiceFactory>(component_, UNO_QUERY_THROW)
                ->createInstance(Ascii("com.sun.star.sheet.SheetCellRanges")),
            UNO_QUERY_THROW);
        // A1 and A3 do not touch, and the false below asks that the ranges not be merged, so two
        // remain.
        for (const char* name : {"A1", "A3"})
            two->addRangeAddress(Reference<css::sheet::XCellRangeAddressable>(Sheet()->getCellRangeByName(Ascii(name)),
                                                                             UNO_QUERY_THROW)
                                     ->getRangeAddress(),
                                 false);
        Select(Any(two));
        EXPECT_NE(Click(u"V4_EJTrans").find("選択範囲が複数存在しています"), std::string::npos);
    });
}

TEST_F(SheetDesignerInOffice, FormulasBilingualOutputAndEmptyCellsFromASavedWorkbook) {
    Checked([&] {
        NewSheet();
        SetText("B3", u"cell B3");
        SetText("C3", u"cell C3");
        // Entered as a formula, so that the cell is calculated and its displayed text differs from
        // its content.
        Cell("C4")->setFormula(Ascii("=1+2"));
        SetText("B5", u"cell B5");  // B4 and C5 stay empty inside the used area
        Reopen("fixture.xlsx");

        SelectCells("B3:C5");
        EXPECT_EQ(Click(u"V4_TXOutputMode=対訳"), "");
        EXPECT_EQ(Click(u"V4_EJTrans"), "");
        // The formula is counted and stepped without a call; the empty cell costs the fixed sentence.
        const auto calls = Calls("");
        // Three rows by two columns make 6: the formula and both empty cells are counted, and the
        // range is set just once.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), u"SetRange(0, 6)"), 1);
        std::vector<std::u16string> sent;
        // Sent() would have deleted the file along with the SetRange lines, so the texts are cut
        // out here: 20 characters up to the opening quote and 2 for the closing quote and bracket.
        for (const auto& call : calls)
            if (call.rfind(u"ExecuteTranslation(\"", 0) == 0) sent.push_back(call.substr(20, call.size() - 22));
        // The order is row by row: B3, C3, the empty B4, then B5 and the empty C5; the formula in
        // C4 is left out.
        EXPECT_EQ(sent, (std::vector<std::u16string>{u"cell B3", u"cell C3", u"This is a pen.", u"cell B5",
                                                     u"This is a pen."}));
        // Saved and loaded once more, so that the checks below see what the file holds and not
        // just the open document.
        Reopen("translated.xlsx");
        EXPECT_EQ(Text("B3"), u"cell B3\n〔cell B3〕");
        EXPECT_EQ(Text("B5"), u"cell B5\n〔cell B5〕");
        // The fixed sentence was sent for this empty cell, but its translation is not written
        // back.
        EXPECT_EQ(Text("B4"), u"");
        EXPECT_EQ(Text("C5"), u"");
        EXPECT_EQ(ToU16(Cell("C4")->getFormula()), u"=1+2");
        // The formula still calculates after the run and the second trip through the file.
        EXPECT_EQ(Text("C4"), u"3");

        SelectCells("B4:C4");
        EXPECT_EQ(Click(u"V4_JETrans"), "");
        // In this direction the fixed sentence for an empty cell is Japanese; the formula cell
        // beside it again sends nothing.
        EXPECT_EQ(Sent(), std::vector<std::u16string>{u"これはペンです。"});
        EXPECT_EQ(Text("B4"), u"");
        EXPECT_EQ(ToU16(Cell("C4")->getFormula()), u"=1+2");
    });
}

// The panel buttons hand the one selected cell's value to the panel component.
TEST_F(SheetDesignerInOffice, PanelTextIsTheOneSelectedCellsValue) {
    Checked([&] {
        NewSheet();
        SetText("A1", u"apple");
        SetText("B2", u"pear");
        SelectCells("B2");
        Click(u"V4_PanelCommand10");
        EXPECT_EQ(Panel(), "Command(3, \"pear\")\nGetHwnd()\nShow()\n");
        // Fetching the text for the panel does not move the selection.
        EXPECT_EQ(Selected(), u"B2");
        SelectCells("A1:B2");
        Click(u"V4_PanelCommand10");
        // With more than one cell selected the panel is still called and shown, but with an empty
        // text.
        EXPECT_EQ(Panel(), "Command(3, \"\")\nGetHwnd()\nShow()\n");
    });
}

}  // namespace
}  // namespace mv::officeaddins
