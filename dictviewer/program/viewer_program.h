#pragma once
// The dictionary viewer program's run: the process's start, the Qt loop with
// the COM calls pumped into it, the window when the user started it, the end.

namespace mv::dictviewer {

int RunDictViewer(int argc, char** argv);

}  // namespace mv::dictviewer
