#pragma once
// The engine program's entry: joins the multithreaded apartment, handles the
// registration switches, and otherwise serves TranslationEngine from the
// main thread's message loop until the last object goes.

#include <functional>

#include "platform/win32/types.h"

namespace mv {

// The whole run for this command line (the program's path first). Returns
// the process's exit code: 0 after serving, the registration's HRESULT after
// "RegServer" or "UnregServer". whileServing, when given, runs on the calling
// thread once the class object is registered, just before the loop.
int RunEngineServer(const char* commandLine, const std::function<void()>& whileServing = {});

// The program entry: runs the server for the process's own command line.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

}  // namespace mv
