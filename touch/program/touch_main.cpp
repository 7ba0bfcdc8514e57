// The touch window (PiloTouch).
#include "touch/program/touch_program.h"

int main(int argc, char** argv) { return mv::touch::RunPiloTouch(argc, argv); }
