// The dictionary viewer program.

#include "dictviewer/program/viewer_program.h"

int main(int argc, char** argv) { return mv::dictviewer::RunDictViewer(argc, argv); }
