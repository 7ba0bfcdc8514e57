#pragma once
// The example editor program's run: start-up, the Qt loop and the end.

namespace mv::examples {

int RunExampleEditor(int argc, char** argv);

}  // namespace mv::examples
