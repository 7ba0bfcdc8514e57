// The package's designers inside a real headless office, as the toolbar's
// command runs them, with an echo window served in-process: a spreadsheet of
// 10,000 text cells (target: 1,000 cells a second or more), a text box of
// 1,000 lines (target: 100 lines a second or more) and a word-processor
// selection of A4 pages of 3,000 characters with a field each (target: 5
// pages a second or more).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <rtl/ustrbuf.hxx>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "officeaddins/common/tests/load_behavior.h"
#include "officeaddins/suite/tests/echo_window.h"
#include "officeaddins/suite/tests/writer_pages.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_text.h"

namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using namespace mv::officeaddins;

using mv::office::Ascii;

// A registry of the benchmark's own, one for the process (it is opened once),
// the package's presentation and spreadsheet designers allowed to load.
const std::filesystem::path& Scratch() {
    // The static initialiser runs once, on the first call, so every office of the process shares
    // this folder and registry.
    static const std::filesystem::path folder = [] {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char name[] = "/tmp/mv-designers-bench-XXXXXX";
        const std::filesystem::path made = mkdtemp(name);
        std::filesystem::create_directories(made / "registry");
        // Set before the WriteLoadBehavior calls below, so that the values they write go to this
        // registry and not to one named by an inherited setting; the last argument overwrites such
        // a setting.
        setenv("MEROVANCE_REGISTRY", (made / "registry").c_str(), 1);
        testing::WriteLoadBehavior(AddinHost::PowerPoint2002, 3);
        testing::WriteLoadBehavior(AddinHost::Excel, 3);
        testing::WriteLoadBehavior(AddinHost::Word, 3);
        testing::RegisterEchoWindows(MV_ECHO_WINDOW);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Scratch(), ignored);
        });
        return made;
    }();
    return folder;
}

// A profile and an office of the benchmark's own.
struct Office {
    // Numbers the folders office1, office2 and so on. The library calls a benchmark function once
    // for each argument, and each call builds its own Office, so no two of them share a profile
    // within the process.
    static inline int offices = 0;
    std::filesystem::path folder;
    std::unique_ptr<mv::office::OfficeSupervisor> supervisor;
    std::unique_ptr<mv::office::OfficeConnection> link;
    Reference<css::uno::XComponentContext> context;

    // The steps depend on each other: the package is added before the office starts, the
    // connection is made to the started office with a limit of 180 seconds, and the context is
    // obtained through that connection.
    Office() {
        folder = Scratch() / ("office" + std::to_string(++offices));
        supervisor = std::make_unique<mv::office::OfficeSupervisor>(folder / "profile");
        supervisor->AddExtension(MV_PILO_OFFICE_ADDINS_OXT);
        supervisor->Start();
        link = supervisor->Connect(std::chrono::seconds(180));
        context = mv::office::RemoteContext(*link);
    }
    // Takes down in reverse: the remote context is released while its connection still exists,
    // then the connection goes, then the office stops, and only then is its profile deleted. A
    // failed deletion is ignored, since the error code keeps remove_all from throwing.
    ~Office() {
        context.clear();
        link.reset();
        supervisor->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The selection belongs to the document's current controller, not to the model. The argument
    // may be a cell range or a shape; a document without the needed interface makes the query
    // throw.
    void Select(const Reference<css::lang::XComponent>& document, const Any& what) {
        Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
        Reference<css::view::XSelectionSupplier>(model->getCurrentController(), UNO_QUERY_THROW)->select(what);
    }
    // Goes to whichever document is active, not to one passed in, so the caller must have its
    // document active and its selection made first.
    void Click(const std::u16string& command) { link->application().ActiveDocument()->Dispatch(command); }
    // Passing true hands over ownership: if a listener vetoes the close, that listener becomes
    // responsible for closing the document later.
    static void Close(const Reference<css::lang::XComponent>& document) {
        Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
    }
};

// Each iteration fills and selects a fresh sheet with the clock paused, times the click alone,
// then checks and closes the sheet with the clock paused again. A fresh sheet keeps one
// iteration's translations out of the next.
void BM_SheetCellsTranslatedInTheOffice(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0));
    Office office;
    for (auto _ : state) {
        state.PauseTiming();
        // Hidden: a shown spreadsheet brings a headless office down.
        auto document = mv::office::NewDocument(office.context, "private:factory/scalc");
        // The document is hidden, so its frame is activated explicitly; Click below addresses the
        // active document.
        Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController()->getFrame()->activate();
        Reference<css::sheet::XSpreadsheet> sheet(
            Reference<css::sheet::XSpreadsheetDocument>(document, UNO_QUERY_THROW)->getSheets()->getByName(Ascii("Sheet1")),
            UNO_QUERY_THROW);
        // setDataArray takes one inner sequence for each row and needs the exact shape of the
        // range: here as many rows as cells, each with one value.
        css::uno::Sequence<css::uno::Sequence<Any>> rows(cells);
        for (int row = 0; row < cells; ++row) {
            rows.getArray()[row] = css::uno::Sequence<Any>(1);
            rows.getArray()[row].getArray()[0] <<= Ascii(("This is cell " + std::to_string(row + 1) + ".").c_str());
        }
        // The arguments are left, top, right and bottom, counted from zero and inclusive, so
        // 10,000 cells are rows 0 to 9999 of the first column.
        auto column = sheet->getCellRangeByPosition(0, 0, 0, cells - 1);
        Reference<css::sheet::XCellRangeData>(column, UNO_QUERY_THROW)->setDataArray(rows);
        office.Select(document, Any(column));
        state.ResumeTiming();
        office.Click(u"service:PiloExcel.PiloTXExcelDesigner?V4_EJTrans");
        state.PauseTiming();
        const rtl::OUString last =
            Reference<css::text::XText>(sheet->getCellByPosition(0, cells - 1), UNO_QUERY_THROW)->getString();
        // The source text has no such bracket, so finding one shows that the echo window's answer
        // reached the last row. The index is -1 when there is none.
        if (last.indexOf(u'〔') < 0) {
            state.SkipWithError("the last cell was not translated");
            break;
        }
        Office::Close(document);
        state.ResumeTiming();
    }
    // A rate counter is divided by the measured time: 10,000 cells in 3 iterations that take 15
    // seconds together give 2,000 a second.
    state.counters["cells_per_second"] =
        benchmark::Counter(static_cast<double>(cells) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because the translation runs in the office's process, whose work this
// process's CPU time would not show.
BENCHMARK(BM_SheetCellsTranslatedInTheOffice)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Works like the spreadsheet run, with one text box on the first slide holding all the lines, so a
// single selected shape carries the whole load.
void BM_PresentationLinesTranslatedInTheOffice(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Office office;
    auto desktop = css::frame::Desktop::create(office.context);
    for (auto _ : state) {
        state.PauseTiming();
        Reference<css::lang::XComponent> document =
            desktop->loadComponentFromURL(Ascii("private:factory/simpress"), Ascii("_blank"), 0, {});
        Reference<css::drawing::XShapes> page(
            Reference<css::drawing::XDrawPagesSupplier>(document, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0),
            UNO_QUERY_THROW);
        // Shapes are created by the document's own factory and become part of a slide only when
        // added to it, which has to happen before the box can be selected there.
        Reference<css::drawing::XShape> box(Reference<css::lang::XMultiServiceFactory>(document, UNO_QUERY_THROW)
                                                ->createInstance(Ascii("com.sun.star.drawing.TextShape")),
                                            UNO_QUERY_THROW);
        // In hundredths of a millimetre: 20 cm by 10 cm.
        box->setSize(css::awt::Size(20000, 10000));
        page->add(box);
        rtl::OUStringBuffer text;
        for (int line = 0; line < lines; ++line) {
            // Breaks go between lines only: 1,000 lines get 999 breaks and no empty line at the
            // end.
            if (line > 0) text.appendAscii("\n");
            text.appendAscii(("This is line " + std::to_string(line + 1) + ".").c_str());
        }
        Reference<css::text::XText>(box, UNO_QUERY_THROW)->setString(text.makeStringAndClear());
        office.Select(document, Any(box));
        state.ResumeTiming();
        office.Click(u"service:PiloPowerPoint2002.PiloTXPPTDesigner?V4_EJTrans");
        state.PauseTiming();
        const rtl::OUString translated = Reference<css::text::XText>(box, UNO_QUERY_THROW)->getString();
        if (translated.indexOf(Ascii(("line " + std::to_string(lines) + ".").c_str())) < 0 || translated.lastIndexOf(u'〔') < translated.getLength() / 2)
        {
            state.SkipWithError("the box was not translated to its end");
            fprintf(stderr, "%s\n", rtl::OUStringToOString(translated.copy(0, 200), RTL_TEXTENCODING_UTF8).getStr());
            break;
        }
        Office::Close(document);
        state.ResumeTiming();
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentationLinesTranslatedInTheOffice)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Nothing is selected or activated here, so MakeWriterPages has to return a document that is ready
// for the click.
void BM_WriterPagesTranslatedThroughTheDesigner(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Office office;
    for (auto _ : state) {
        state.PauseTiming();
        Reference<css::lang::XComponent> document(testing::MakeWriterPages(office.context, pages), UNO_QUERY_THROW);
        state.ResumeTiming();
        office.Click(u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans");
        state.PauseTiming();
        const rtl::OUString text = Reference<css::text::XTextDocument>(document, UNO_QUERY_THROW)->getText()->getString();
        // The closing bracket must be the very last character. In a document with text, a missing
        // bracket gives -1 and a translation that stopped early leaves source text behind it; both
        // differ from the last index.
        if (text.lastIndexOf(u'〕') != text.getLength() - 1) {
            state.SkipWithError("the selection was not translated to its end");
            break;
        }
        Office::Close(document);
        state.ResumeTiming();
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The function runs once for each argument, each time with a new office, so the rates for 100 and
// 300 pages can be compared to see whether longer selections slow the walk.
BENCHMARK(BM_WriterPagesTranslatedThroughTheDesigner)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
