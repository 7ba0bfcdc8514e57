// Expanding a subcategory of 10,000 examples in the browser's category tree,
// with the example engine served in its own process: the engine's list, the
// records and the tree items (target 1 s). Runs on a registry and COM runtime
// folder of its own.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QApplication>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>

#include "examples/applet/tests/applet_test_support.h"
#include "examples/browser/view/main_view.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"

namespace {

using namespace mv::examples;
using mv::applet::testing::WriteString;

// Does the setup once per process, as the initialiser of a local static, and later calls do
// nothing. The environment comes first because the engine's registration, the registry values, Qt
// and COM all follow it.
void Prepare() {
    static const bool prepared = [] {
        char pattern[] = "/tmp/mv-exmbrowser-bench-XXXXXX";
        const std::string base = mkdtemp(pattern);
        std::filesystem::create_directories(base + "/registry");
        setenv("MEROVANCE_REGISTRY", (base + "/registry").c_str(), 1);
        setenv("MEROVANCE_COM_RUNTIME", (base + "/com").c_str(), 1);
        // Qt chooses its platform when the QApplication is constructed, so this has to be set
        // before that.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string command = std::string(MV_BINARY_DIR) + "/bin/PiloExampleEngine /RegServer";
        if (std::system(command.c_str()) != 0) std::abort();
        WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", base + "/");
        WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
        const char* key = "SOFTWARE\\Merovance\\PiloExampleBrowser";
        WriteString(HKEY_LOCAL_MACHINE, key, "UserDictName", "PiloUserExamples.txt");
        WriteString(HKEY_LOCAL_MACHINE, key, "UserMemoName", "PiloExampleMemos.txt");
        WriteString(HKEY_LOCAL_MACHINE, key, "SysDictName", MV_EXAMPLES_FILE_NAME);
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static and not locals of the lambda.
        static int argc = 1;
        static char name[] = "mv_exmbrowser_expand_bench";
        static char* argv[] = {name, nullptr};
        // Never deleted, so it is still there for widgets at the end of a run and is not torn down
        // among the static objects.
        static auto* application = new QApplication(argc, argv);
        static_cast<void>(application);
        CoInitialize(nullptr);
        mv::com::SetLocalServersRunApart(true);
        return true;
    }();
    static_cast<void>(prepared);
}

// The first child of `parent` with the text `text`.
QTreeWidgetItem* Child(QTreeWidgetItem* parent, const char* text) {
    // Looks at direct children alone and compares their first column. A null parent gives null, as
    // does a text that is not found.
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == QString::fromUtf8(text)) return parent->child(i);
    return nullptr;
}

void BM_ExpandSubcategoryOf10000Examples(benchmark::State& state) {
    Prepare();
    CPiloExampleBrowserDoc document;
    document.Initialize(0);
    document.SetSelectedTab(0);
    document.SetSelectedTitle(0);
    for (auto _ : state) {
        // Building the view, loading its data and finding the category are preparation and stay
        // outside the measured time.
        state.PauseTiming();
        // A new view per round makes the subcategory start unexpanded again. The optional lets it
        // be destroyed at a chosen point, while the timer is stopped.
        std::optional<CMainView> view;
        view.emplace(document);
        view->resize(360, 480);
        view->InitView(360, 480);
        view->LoadData();
        // Selects the database by its displayed name instead of a fixed position, so its place in
        // the list does not matter.
        for (std::size_t i = 0; i < view->Databases().size(); ++i)
            if (view->Databases()[i]->keyText == "場面別") view->SelectDatabase(static_cast<int>(i));
        QTreeWidgetItem* main = Child(view->CurrentTree()->Root(), "分類0");
        if (!main) {
            state.SkipWithError("no main category");
            // SkipWithError does not leave the loop by itself, so the break is needed to keep the
            // null item from being used.
            break;
        }
        // Opened before the timer resumes, so the cost of expanding the main category is not part
        // of the result.
        main->setExpanded(true);
        QTreeWidgetItem* sub = Child(main, "小分類0");
        if (!sub) {
            state.SkipWithError("no subcategory");
            break;
        }
        state.ResumeTiming();
        sub->setExpanded(true);
        // Handles the events that the expansion has queued while the timer still runs, so that
        // work is counted too.
        QApplication::processEvents();
        state.PauseTiming();
        // Guards the figure: a list with fewer or more than 10,000 children marks the run as
        // failed instead of reporting a time for other work.
        if (sub->childCount() != 10000) state.SkipWithError("not every example is listed");
        view.reset();
        // The timer must be running again when the loop ends its round, since the next one begins
        // by pausing it.
        state.ResumeTiming();
    }
    // Reached after the early breaks as well, so the document is closed in those cases too.
    document.Close();
}
BENCHMARK(BM_ExpandSubcategoryOf10000Examples)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
