#pragma once
// What the common interface utility's server library offers its thin program.

extern "C" int CommonUIProgramMain(int argc, char** argv);
