// The common interface utility: everything lives in its server library beside it.

#include "commonui/program/common_ui_program_entry.h"

int main(int argc, char** argv) { return CommonUIProgramMain(argc, argv); }
