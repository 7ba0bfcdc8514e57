// The presentation add-in's runs against a real headless office: the
// fixture is made through the office, saved as .pptx and reopened.
#include <gtest/gtest.h>

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/ShapeCollection.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapeGrouper.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "officeaddins/impress/presentation_translation.h"
#include "officeaddins/impress/tests/recording_window.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_presentation.h"
#include "platform/hosts/office/uno_text.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::impress {
namespace {

using namespace std::chrono_literals;
namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using office::ToOUString;
using office::ToU16;

using office::Ascii;

// Keeps plain messages and office errors in separate lists, so a test can require that no message
// was shown and still print each error.
class RecordingMessages : public AddinMessages {
public:
    void ShowMessage(const std::u16string& text) override { shown.push_back(text); }
    void ReportAddinError(const std::u16string& place, const office::OfficeError& error) override {
        // Widens the error text byte by byte, which keeps ASCII intact; strlen finds the end of
        // the range.
        errors.push_back(place + u":" + std::u16string(error.what(), error.what() + std::strlen(error.what())));
    }
    std::vector<std::u16string> shown;
    std::vector<std::u16string> errors;
};

// Each test gets an office of its own, with its profile in a temporary folder. A test sets
// document_ first, because Page, Select, Dispatch and Run all work on whatever document it holds
// at the time.
class PresentationInOffice : public ::testing::Test {
protected:
    void SetUp() override {
        office_.Start();
        (void)office_.Connect(120s);
        context_ = office::ConnectUnoContext(office_.port());
    }
    // The log is printed only for a failed test. The documents and the context are let go before
    // the office stops, since they stand for objects living in its process.
    void TearDown() override {
        if (HasFailure() && std::filesystem::exists(temp_ / "profile" / "office.log"))
            std::cerr << "office.log:\n" << mv::testing::ReadFile(temp_ / "profile" / "office.log") << "\n";
        CloseDocument();
        stored_.clear();
        context_.clear();
        office_.Stop();
    }

    Reference<css::drawing::XDrawPage> Page(int index = 0) {
        Reference<css::drawing::XDrawPagesSupplier> pages(document_, UNO_QUERY_THROW);
        return Reference<css::drawing::XDrawPage>(pages->getDrawPages()->getByIndex(index), UNO_QUERY_THROW);
    }
    // Position and size are in hundredths of a millimetre, so each shape is 60 by 20 mm.
    Reference<css::drawing::XShape> AddShape(const char* service, int x, int y, const Reference<css::drawing::XShapes>& to) {
        Reference<css::drawing::XShape> shape(
            Reference<css::lang::XMultiServiceFactory>(document_, UNO_QUERY_THROW)->createInstance(Ascii(service)),
            UNO_QUERY_THROW);
        shape->setPosition(css::awt::Point(x, y));
        shape->setSize(css::awt::Size(6000, 2000));
        to->add(shape);
        return shape;
    }
    Reference<css::drawing::XShape> AddTextBox(const std::u16string& text, int x, int y) {
        Reference<css::drawing::XShape> shape =
            AddShape("com.sun.star.drawing.TextShape", x, y, Reference<css::drawing::XShapes>(Page(), UNO_QUERY_THROW));
        // Set after AddShape has put the shape on the page, as the drawing API wants a shape
        // inserted before it is given text.
        Reference<css::text::XText>(shape, UNO_QUERY_THROW)->setString(ToOUString(text));
        return shape;
    }
    static std::u16string TextOf(const Reference<css::uno::XInterface>& shape) {
        return ToU16(Reference<css::text::XText>(shape, UNO_QUERY_THROW)->getString());
    }
    // A property of the characters [start, start + 1) of a shape's text.
    static css::uno::Any CharProperty(const Reference<css::uno::XInterface>& shape, int start, const char* name) {
        Reference<css::text::XText> text(shape, UNO_QUERY_THROW);
        Reference<css::text::XTextCursor> cursor = text->createTextCursor();
        cursor->gotoStart(false);
        // With false the cursor moves without selecting; the next call, with true, stretches the
        // selection over one character. A line break counts as one position too.
        cursor->goRight(static_cast<sal_Int16>(start), false);
        cursor->goRight(1, true);
        return Reference<css::beans::XPropertySet>(cursor, UNO_QUERY_THROW)->getPropertyValue(Ascii(name));
    }
    // Covers [start, start + length), a paragraph end taking one position: in "Alpha\nBeta", 0 and
    // 5 cover "Alpha", 6 and 4 cover "Beta".
    static void SetCharProperty(const Reference<css::uno::XInterface>& shape, int start, int length, const char* name,
                                const css::uno::Any& value) {
        Reference<css::text::XText> text(shape, UNO_QUERY_THROW);
        Reference<css::text::XTextCursor> cursor = text->createTextCursor();
        cursor->gotoStart(false);
        cursor->goRight(static_cast<sal_Int16>(start), false);
        cursor->goRight(static_cast<sal_Int16>(length), true);
        Reference<css::beans::XPropertySet>(cursor, UNO_QUERY_THROW)->setPropertyValue(Ascii(name), value);
    }
    Reference<css::frame::XController> Controller() {
        return Reference<css::frame::XModel>(document_, UNO_QUERY_THROW)->getCurrentController();
    }
    void Select(const css::uno::Any& what) {
        Reference<css::view::XSelectionSupplier>(Controller(), UNO_QUERY_THROW)->select(what);
    }
    void Dispatch(const char* command) {
        Reference<css::frame::XDispatchProvider> frame(Controller()->getFrame(), UNO_QUERY_THROW);
        css::frame::DispatchHelper::create(context_)->executeDispatch(frame, Ascii(command), rtl::OUString(), 0, {});
    }
    // The nth shape of the first slide whose text starts with `prefix`.
    Reference<css::uno::XInterface> Find(const std::u16string& prefix, int nth = 0) {
        Reference<css::container::XIndexAccess> shapes(Page(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
            // The query that does not throw leaves the reference empty for a shape without text,
            // which is then skipped. Only shapes directly on the page are looked at, not the items
            // of a group.
            Reference<css::text::XText> text(shapes->getByIndex(i), UNO_QUERY);
            // The count goes down only when the prefix matches, because && stops before it
            // otherwise. So nth 0 is the first match, not the first shape.
            if (text.is() && ToU16(text->getString()).rfind(prefix, 0) == 0 && nth-- == 0) return text;
        }
        // The test goes on after this with an empty reference, on which a later UNO_QUERY_THROW
        // throws.
        ADD_FAILURE() << "no shape starting with the text";
        return {};
    }
    // The stored document stays open: the headless office now and then
    // crashes closing a presentation it has just made (in its own
    // removal of a queued event).
    void Reopen(const char* name) {
        const std::filesystem::path file = temp_ / name;
        office::StoreDocument(document_, file, "Impress MS PowerPoint 2007 XML");
        stored_.push_back(document_);
        // From here document_ is the copy loaded from the file. Shape references taken earlier
        // still belong to the stored document, so shapes must be looked up again with Find.
        document_ = office::LoadDocument(context_, file);
    }
    void CloseDocument() {
        if (!document_.is()) return;
        try {
            // With true, whoever objects to the closing takes over the duty to close the document
            // later. An exception is swallowed so that the rest of the teardown still runs.
            Reference<css::util::XCloseable>(document_, UNO_QUERY_THROW)->close(true);
        } catch (...) {
        }
        document_.clear();
    }
    void SlideScenario();
    void Run(bool bilingual = false) {
        // Made anew for each run, so that it follows document_ after a Reopen.
        auto application = office::MakeUnoPresentationApplication(document_);
        PiloTXPPTComAddin_XModule(*application, window_, messages_)
            .TranslatePresentationSelection(bilingual, Direction::EnglishToJapanese);
    }

    mv::testing::TempDir temp_;
    // Takes its profile path from temp_, which must therefore be declared before it.
    office::OfficeSupervisor office_{temp_ / "profile"};
    Reference<css::uno::XComponentContext> context_;
    Reference<css::lang::XComponent> document_;
    std::vector<Reference<css::lang::XComponent>> stored_;
    testing::RecordingWindow window_;
    RecordingMessages messages_;
};

TEST_F(PresentationInOffice, LinesKeepTheirFormatting) {
    document_ = office::NewDocument(context_, "private:factory/simpress");
    // Two equal boxes, one for each pass of the loop below. After the first pass the first box
    // starts with "〔", so Find(u"Alpha") gives the second.
    for (int y : {1000, 4000}) {
        Reference<css::drawing::XShape> box = AddTextBox(u"Alpha\nBeta", 1000, y);
        SetCharProperty(box, 0, 5, "CharWeight", css::uno::Any(css::awt::FontWeight::BOLD));
        SetCharProperty(box, 6, 4, "CharPosture", css::uno::Any(css::awt::FontSlant_ITALIC));
    }
    // The second line starts with the whole text of the first, and "Go" also stands inside "〔Go〕".
    // Searching again from the start of the text would hit the finished translation, so this box
    // checks that each replacement lands on its own line.
    AddTextBox(u"Go\nGo on", 1000, 7000);
    Reopen("fixture.pptx");

    for (int bilingual : {0, 1}) {
        SCOPED_TRACE(bilingual);
        Reference<css::uno::XInterface> alpha = Find(u"Alpha");
        Select(css::uno::Any(alpha));
        // A new recorder for each pass, so the texts compared below come from this run alone.
        window_ = testing::RecordingWindow();
        Run(bilingual == 1);
        EXPECT_EQ(window_.texts, (std::vector<std::u16string>{u"Alpha", u"Beta"}));
        EXPECT_TRUE(messages_.shown.empty());
        for (const auto& error : messages_.errors) ADD_FAILURE() << std::string(error.begin(), error.end());
        EXPECT_EQ(TextOf(alpha), bilingual ? u"Alpha\n〔Alpha〕\nBeta\n〔Beta〕" : u"〔Alpha〕\n〔Beta〕");
        float weight = 0;
        css::awt::FontSlant slant = css::awt::FontSlant_NONE;
        CharProperty(alpha, 1, "CharWeight") >>= weight;
        EXPECT_EQ(weight, css::awt::FontWeight::BOLD);
        // In the bilingual text "Alpha" takes 0 to 4, the break 5 and "〔" 6, so 8 is a letter of
        // the translation. It must be as bold as the original line.
        CharProperty(alpha, bilingual ? 8 : 1, "CharWeight") >>= weight;
        EXPECT_EQ(weight, css::awt::FontWeight::BOLD);
        // Both offsets are the "B" of the translated second line. Bilingual, "〔Alpha〕" ends at 12,
        // "Beta" takes 14 to 17 and "〔" is at 19, which gives 20; otherwise "〔" is at 8, which
        // gives 9.
        CharProperty(alpha, bilingual ? 20 : 9, "CharPosture") >>= slant;
        EXPECT_EQ(slant, css::awt::FontSlant_ITALIC);
        CharProperty(alpha, bilingual ? 20 : 9, "CharWeight") >>= weight;
        // The bold of the first line must not spread to the second when its text is replaced.
        EXPECT_NE(weight, css::awt::FontWeight::BOLD);
    }

    Reference<css::uno::XInterface> go = Find(u"Go");
    Select(css::uno::Any(go));
    window_ = testing::RecordingWindow();
    Run();
    EXPECT_EQ(TextOf(go), u"〔Go〕\n〔Go on〕");

    // Saves and loads once more to check that the translated lines survive the .pptx format.
    Reopen("translated.pptx");
    EXPECT_EQ(TextOf(Find(u"〔Go")), u"〔Go〕\n〔Go on〕");
}

// Builds one slide with a box, a group and a table and translates it as a selected slide. It
// stands apart from the test body so that the test can run it a second time from the start.
void PresentationInOffice::SlideScenario() {
    document_ = office::NewDocument(context_, "private:factory/simpress");
    Reference<css::drawing::XShapes> page(Page(), UNO_QUERY_THROW);
    AddTextBox(u"Box", 1000, 1000);
    Reference<css::drawing::XShapes> items = css::drawing::ShapeCollection::create(context_);
    items->add(AddTextBox(u"First item", 1000, 4000));
    items->add(AddTextBox(u"Second item", 8000, 4000));
    // The items are already on the page; grouping turns them into a single shape there, so their
    // texts can be reached only through the group.
    Reference<css::drawing::XShapeGrouper>(Page(), UNO_QUERY_THROW)->group(items);
    Reference<css::drawing::XShape> table = AddShape("com.sun.star.drawing.TableShape", 1000, 8000, page);
    Reference<css::table::XColumnRowRange> model(
        Reference<css::beans::XPropertySet>(table, UNO_QUERY_THROW)->getPropertyValue(Ascii("Model")), UNO_QUERY_THROW);
    // The table starts with one cell; one more column and one more row make it two by two.
    model->getColumns()->insertByIndex(0, 1);
    model->getRows()->insertByIndex(0, 1);
    Reference<css::table::XCellRange> cells(model, UNO_QUERY_THROW);
    const char16_t* cell_texts[] = {u"a1", u"b1", u"a2", u"b2"};
    for (int i = 0; i < 4; ++i) {
        // The column comes first: i = 1 is column 1 of row 0, "b1", and i = 2 is column 0 of row
        // 1, "a2".
        Reference<css::text::XText>(cells->getCellByPosition(i % 2, i / 2), UNO_QUERY_THROW)->setString(ToOUString(cell_texts[i]));
    }
    Reopen("slide.pptx");

    // The slide sorter shows slides; the selected slide gives every text.
    // The office changes its view after the dispatch has returned.
    Dispatch(".uno:DiaMode");
    auto application = office::MakeUnoPresentationApplication(document_);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Asks for the window anew every 50 ms. The deadline keeps a view that never changes from
    // hanging the test; the assertion after the loop then reports it.
    while (application->ActiveWindow()->ViewType() != office::PresentationViewType::SlideSorter &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(application->ActiveWindow()->ViewType(), office::PresentationViewType::SlideSorter);
    const Reference<css::drawing::XDrawPage> slide = Page();
    // The selection is passed as a sequence of pages, here with a single one.
    Select(css::uno::Any(css::uno::Sequence<Reference<css::drawing::XDrawPage>>(&slide, 1)));
    EXPECT_EQ(application->ActiveWindow()->SelectionType(), office::PresentationSelectionType::Slides);
    PiloTXPPTComAddin_XModule module(*application, window_, messages_);
    // The panel buttons get no text for selected slides, although a run translates everything on
    // them.
    EXPECT_EQ(module.GetSelectedPresentationText(), u"");
    Run();
    // The order is part of the check: the box, the group's items, then the table's cells row by
    // row.
    EXPECT_EQ(window_.texts, (std::vector<std::u16string>{u"Box", u"First item", u"Second item", u"a1", u"b1", u"a2", u"b2"}));
    for (const auto& error : messages_.errors) ADD_FAILURE() << std::string(error.begin(), error.end());
    Dispatch(".uno:NormalMultiPaneGUI");
    // Find reads the page, not the view, so there is no need to wait for the view to change back.
    EXPECT_EQ(TextOf(Find(u"〔Box")), u"〔Box〕");
}

// Should the headless office die all the same, the supervisor starts it
// again and the scenario runs once more.
TEST_F(PresentationInOffice, ASlideGivesItsBoxesGroupsAndTables) {
    // Only these exceptions lead to a second attempt. A failed expectation does not throw, so it
    // is not retried, and one recorded before the office died still fails the test.
    try {
        SlideScenario();
        return;
    } catch (const css::uno::RuntimeException&) {
    } catch (const office::OfficeError&) {
    }
    // These references belong to the office that died, so they are dropped without a close, and a
    // new context is fetched once the connection is back.
    document_.clear();
    stored_.clear();
    (void)office_.Connect(120s);
    context_ = office::ConnectUnoContext(office_.port());
    // Without new recorders the texts and errors of the broken attempt would be mixed with those
    // of the second. An exception in that one is not caught here and fails the test.
    window_ = testing::RecordingWindow();
    messages_ = RecordingMessages();
    SlideScenario();
}

}  // namespace
}  // namespace mv::officeaddins::impress
