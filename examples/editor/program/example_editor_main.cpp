// The example-sentence editor program.

#include "examples/editor/program/example_editor_program.h"

int main(int argc, char** argv) { return mv::examples::RunExampleEditor(argc, argv); }
