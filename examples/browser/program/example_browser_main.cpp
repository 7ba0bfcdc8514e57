// The example browser program.

#include "examples/browser/program/example_browser_program.h"

int main(int argc, char** argv) { return mv::examples::RunExampleBrowser(argc, argv); }
