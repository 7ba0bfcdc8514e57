#pragma once
// What the example-sentence engine's server library offers its thin program.

extern "C" int PiloExampleEngineProgramMain(int argc, char** argv);
