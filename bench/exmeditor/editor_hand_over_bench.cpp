// The six calls with which the example browser hands one example of about
// 2 KB to a running editor process, with its engine and edit callback.
// Runs on a registry and COM runtime folder of its own.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "examples/editor/tests/editor_doubles.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"

namespace {

using mv::examples::testing::FakeCallback;
using mv::examples::testing::FakeEngine;

// Prepares the process once, through the initialiser of a local static. The variables are set
// before the editor is started for its registration, since it inherits them, and before COM is
// initialised here.
void Prepare() {
    static const bool prepared = [] {
        char pattern[] = "/tmp/mv-exmeditor-bench-XXXXXX";
        const std::string base = mkdtemp(pattern);
        std::filesystem::create_directories(base + "/registry");
        setenv("MEROVANCE_REGISTRY", (base + "/registry").c_str(), 1);
        setenv("MEROVANCE_COM_RUNTIME", (base + "/com").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string command = std::string(MV_BINARY_DIR) + "/bin/PiloExampleEditor /RegServer";
        if (std::system(command.c_str()) != 0) std::abort();
        CoInitialize(nullptr);
        mv::com::SetLocalServersRunApart(true);
        return true;
    }();
    static_cast<void>(prepared);
}

void BM_BrowserHandOver(benchmark::State& state) {
    Prepare();
    IPiloExampleEditor* editor = nullptr;
    // The editor is activated once, ahead of the loop, so starting its process is not part of the
    // hand-over time. A failure ends the program.
    if (FAILED(CoCreateInstance(CLSID_PiloExampleEditorCom, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloExampleEditor,
                                reinterpret_cast<void**>(&editor)))) {
        std::abort();
    }
    // The engine and the callback live in this process while the editor runs in its own, so
    // passing them below sends interface references across the process boundary.
    auto engine = mv::MakeComObject<FakeEngine>();
    auto callback = mv::MakeComObject<FakeCallback>();
    // 500 characters take 1,000 bytes in UTF-16, and the 300 letters of the English text add
    // another 600.
    const std::u16string text(500, u'文');
    mv::Bstr id(u"ID1"), db(u"T"), m(u"M"), s(u"S"), tj(u"和題"), te(u"Title"), xj(text), xe(std::u16string(300, u'a')),
        memo(u"");
    // One iteration is the whole sequence of six calls, so the reported time is their sum. The
    // interfaces and the example are handed over anew each time.
    for (auto _ : state) {
        LONG value = 0;
        editor->IsDialog(&value);
        editor->Show();
        editor->GetHwnd(&value);
        editor->CommandEx(1, nullptr, engine.Get());
        editor->CommandEx(2, nullptr, callback.Get());
        editor->SetModifyObject(0, 1, id.Get(), db.Get(), m.Get(), s.Get(), tj.Get(), te.Get(), xj.Get(), xe.Get(),
                                memo.Get());
    }
    LONG result = 0;
    // Quit is itself a call on the editor, so it has to come before the reference is released.
    editor->Quit(&result);
    editor->Release();
}
BENCHMARK(BM_BrowserHandOver)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
