#pragma once
// The example browser's program: the whole start-up, the event loop and the end.

namespace mv::examples {

// Returns the process's exit status: 0 after a normal run or a registration
// switch, 1 when the start failed or was handed over to a running instance.
int RunExampleBrowser(int argc, char** argv);

}  // namespace mv::examples
