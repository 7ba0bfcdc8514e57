// The example-sentence engine: everything lives in its server library beside it.

#include "examples/engine/program/exm_engine_program_entry.h"

int main(int argc, char** argv) { return PiloExampleEngineProgramMain(argc, argv); }
