#pragma once
// What the important-words engine's server library offers its thin program.

extern "C" int PiloKeyWordsProgramMain(int argc, char** argv);
