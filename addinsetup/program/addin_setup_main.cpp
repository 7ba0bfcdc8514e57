// The add-in manager program.

#include "addinsetup/program/addin_setup_program.h"

int main(int argc, char** argv) { return mv::addinsetup::RunAddinSetup(argc, argv); }
