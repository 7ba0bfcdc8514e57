// The important-words engine: everything lives in its server library beside it.

#include "examples/keywords/program/key_words_program_entry.h"

int main(int argc, char** argv) { return PiloKeyWordsProgramMain(argc, argv); }
