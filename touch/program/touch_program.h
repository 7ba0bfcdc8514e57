#pragma once
namespace mv::touch {
// The program: process start, then the Qt loop with the popup when the user
// started it, or without a window until the first touch request when COM did.
int RunPiloTouch(int argc, char** argv);
}  // namespace mv::touch
