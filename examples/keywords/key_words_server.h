#pragma once
// The important-words engine program: a single-threaded apartment whose
// command line may ask for "RegServer" (scripts 100 and 103, the type
// library) or "UnregServer" (both scripts' keys; the type library stays).
// Otherwise it offers its two classes to local-server clients for multiple
// use and runs its message loop until the last object is released: that
// unlock suspends the class objects and ends the loop at once.

#include <atomic>

#include "examples/applet/com_server_start.h"
#include "platform/atl/server/server_module.h"

namespace mv::keywords {

class KeyWordsModule final : public atl::ServerModule {
public:
    static KeyWordsModule& Instance();
    // The thread whose loop the last unlock ends; 0 while none runs.
    void SetMainThread(DWORD thread) { mainThread_.store(thread); }

protected:
    void OnLastUnlock() override;

private:
    KeyWordsModule() = default;
    std::atomic<DWORD> mainThread_{0};
};

const applet::ComServerDescription& KeyWordsServerDescription();

// The program on the main thread; its exit code.
int RunKeyWords(int argc, char** argv);

}  // namespace mv::keywords
