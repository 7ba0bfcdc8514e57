// A second client of the engine program for the process tests: creates an
// engine object in the running engine process, initialises it, adds one user
// example and writes its ID to the file named first; then waits for the file
// named second to appear, terminates the object (which saves) and ends.
// Exit code 0 when every call answered as expected.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "interfaces/exmengine.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"

namespace {

int Run(const std::string& idFile, const std::string& goFile) {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"PiloExampleEngine.EWExmEngine", &clsid))) return 3;
    mv::ComPtr<IEWExmEngine> engine;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IEWExmEngine,
                                engine.ReleaseAndGetVoidAddressOf())))
        return 4;
    LONG code = -1;
    if (engine->InitializeEngine(0, &code) != S_OK || code != 0) return 5;
    const mv::Bstr tab(u"ユーザ"), main(u"二人目"), sub(u"例"), titleJ(u"二人目の例"), titleE(u"Second"),
        textJ(u"本文"), textE(u"Text"), memo(u"");
    BSTR id = nullptr;
    if (engine->CreateExmData(&id, tab.Get(), main.Get(), sub.Get(), titleJ.Get(), titleE.Get(), textJ.Get(),
                              textE.Get(), memo.Get(), &code) != S_OK)
        return 6;
    const std::string text = mv::ToNarrow(mv::Bstr::Attach(id).View(), CP_UTF8);
    const std::string partial = idFile + ".part";
    if (FILE* out = std::fopen(partial.c_str(), "w")) {
        std::fputs(text.c_str(), out);
        std::fclose(out);
    }
    std::rename(partial.c_str(), idFile.c_str());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat status {};
    while (::stat(goFile.c_str(), &status) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (engine->TerminateEngine(&code) != S_OK || code != 0) return 7;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    mv::com::SetLocalServersRunApart(true);
    if (FAILED(CoInitialize(nullptr))) return 1;
    const int result = Run(argv[1], argv[2]);
    CoUninitialize();
    return result;
}
