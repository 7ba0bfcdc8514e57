// A word-processor selection of pages of 3,000 characters with one field
// each, translated with a window that answers at once, in a real headless
// office (target: 5 pages a second or more): inside the office, as the
// toolbar's command runs it, and from a client over the socket, where every
// call of the walk crosses processes.
#include <benchmark/benchmark.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <chrono>
#include <filesystem>

#include "officeaddins/writer/word_module.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/hosts/office/uno_writer.h"

namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using namespace mv::officeaddins::writer;

// Measures the same selection walk by two routes. Both benchmarks start an Office, have MakePages
// build and select a fresh document with the clock paused, time one translation, and close the
// document with the clock paused again. The first route dispatches a command to the active
// document; the second runs PiloAddinWordModule in this process on the office's remote context.
// Only the second uses the echo window and the silent message sink defined here, so their cost is
// part of its figure alone.
class EchoWindow : public WordTransWindow {
public:
    bool CreateTransWindow(std::int16_t) override { return true; }
    void ReleaseTransWindow() override {}
    bool ShowTransWindow(std::u16string&, std::int32_t) override { return true; }
    void SetTransOutputMode(std::int32_t) override {}
    bool StopTransWindow() override { return true; }
    std::int32_t TranslateByTransWindow(std::u16string& text, std::u16string& translated) override {
        translated = u"〔" + text + u"〕";
        return 1;
    }
};

// Messages and error reports are dropped, so a run never waits for someone to answer a dialog.
class NoMessages : public WordMessages {
public:
    void ShowMessage(const std::u16string&) override {}
    void ReportAddinError(int, const std::string&, const std::u16string&) override {}
};

// Ten paragraphs of 300 characters a page, a page-number field in the first.
Reference<css::text::XTextDocument> MakePages(const Reference<css::frame::XDesktop2>& desktop, int pages) {
    css::uno::Sequence<css::beans::PropertyValue> none;
    Reference<css::text::XTextDocument> document(
        desktop->loadComponentFromURL(rtl::OUString::createFromAscii("private:factory/swriter"),
                                      rtl::OUString::createFromAscii("_blank"), 0, none),
        UNO_QUERY_THROW);
    Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
    Reference<css::text::XText> text = document->getText();
    // One range serves as the insertion point throughout. Each insertion passes false, so it adds
    // at the range and replaces nothing; the loop relies on the range ending up behind what was
    // just inserted.
    Reference<css::text::XTextRange> at(text->createTextCursor(), UNO_QUERY_THROW);
    std::u16string sentence;
    while (sentence.size() < 300) sentence += u"The quick brown fox jumps over the lazy dog. ";
    // The sentence with its space has 45 characters, so seven copies make 315 and are cut to 300.
    // The paragraph therefore ends in the middle of a sentence, after "over".
    sentence.resize(300);
    for (int page = 0; page < pages; ++page) {
        for (int paragraph = 0; paragraph < 10; ++paragraph) {
            // The label and the field come before the 300 characters, so the first paragraph of
            // each page is slightly longer than the others. A page here is just ten paragraphs; no
            // page break is inserted.
            if (paragraph == 0) {
                text->insertString(at, rtl::OUString::createFromAscii("Page "), false);
                Reference<css::text::XTextContent> field(
                    factory->createInstance(rtl::OUString::createFromAscii("com.sun.star.text.TextField.PageNumber")),
                    UNO_QUERY_THROW);
                text->insertTextContent(at, field, false);
            }
            text->insertString(at, mv::office::ToOUString(sentence), false);
            // Left out after the very last paragraph: 10 pages give 100 paragraphs with 99 breaks,
            // so the document does not end in an empty one.
            if (page + 1 < pages || paragraph < 9) {
                text->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            }
        }
    }
    // Moving to the start with false collapses the cursor there; moving to the end with true
    // extends it over the whole text. That range becomes the controller's selection, which the
    // translation then works on.
    Reference<css::text::XTextCursor> all = text->createTextCursor();
    all->gotoStart(false);
    all->gotoEnd(true);
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    Reference<css::view::XSelectionSupplier>(model->getCurrentController(), UNO_QUERY_THROW)
        ->select(Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
    return document;
}

// One office for a benchmark, with the test extension whose command runs the click.
struct Office {
    // Named after the process, so benchmark programs running side by side do not share a profile.
    // Offices within this process use the same path in turn, each deleting it when it ends.
    std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("mv_writer_bench_" + std::to_string(::getpid()));
    // Initialised from profile, so it must stay declared after it: members are built in the order
    // of declaration.
    mv::office::OfficeSupervisor supervisor{profile};
    std::unique_ptr<mv::office::OfficeConnection> link;
    Reference<css::uno::XComponentContext> context;
    Reference<css::frame::XDesktop2> desktop;

    Office() {
        supervisor.AddExtension(MV_WRITER_RUN_OXT);
        supervisor.Start();
        link = supervisor.Connect(std::chrono::seconds(60));
        context = mv::office::RemoteContext(*link);
        desktop = css::frame::Desktop::create(context);
    }
    // The remote references are released before the connection they were obtained through, and the
    // profile is deleted only after the office has stopped using it.
    ~Office() {
        desktop.clear();
        context.clear();
        link.reset();
        supervisor.Stop();
        std::filesystem::remove_all(profile);
    }
};

void BM_WriterPagesTranslatedInTheOffice(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Office office;
    for (auto _ : state) {
        state.PauseTiming();
        Reference<css::text::XTextDocument> document = MakePages(office.desktop, pages);
        // Fetched after MakePages, so that it is the new document, and before the clock resumes,
        // so that finding it is not counted.
        std::unique_ptr<mv::office::Document> active = office.link->application().ActiveDocument();
        state.ResumeTiming();
        active->Dispatch(u"service:mv.test.WriterRun?E");
        state.PauseTiming();
        Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
        state.ResumeTiming();
    }
    // The rate covers only the time while the clock ran: 10 pages in 3 iterations are 30 pages,
    // divided by the seconds spent in the dispatches.
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time is needed here, since the walk runs in the office and this process mostly waits.
BENCHMARK(BM_WriterPagesTranslatedInTheOffice)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WriterPagesTranslatedOverTheSocket(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Office office;
    // Made once from the remote context and kept for all iterations; the documents change
    // underneath it.
    auto application = mv::office::MakeUnoWriterApplication(office.context);
    EchoWindow window;
    NoMessages messages;
    for (auto _ : state) {
        state.PauseTiming();
        Reference<css::text::XTextDocument> document = MakePages(office.desktop, pages);
        state.ResumeTiming();
        // A new module for each iteration, so no state of the module itself carries over from the
        // previous document. Building it is part of the measured time. It is given no document, so
        // it depends on the selection that MakePages left.
        PiloAddinWordModule(*application, window, messages).TranslateSelection(kEnglishToJapanese, false);
        state.PauseTiming();
        Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
        state.ResumeTiming();
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Same page count, iterations and clock as the run inside the office, so the two rates can be
// compared directly.
BENCHMARK(BM_WriterPagesTranslatedOverTheSocket)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
