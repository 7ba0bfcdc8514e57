#pragma once
// What the engine's server library offers its thin program: the entry that
// records the command line and runs the server.

extern "C" int TranslationEngineProgramMain(int argc, char** argv);
