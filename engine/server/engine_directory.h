#pragma once
// The folder the engine's code was loaded from (the program's, or the server
// library's beside it), ending with a separator; empty when unknown. The
// engine's list files live there.

#include <string>

namespace mv {

std::string EngineDirectory();

}  // namespace mv
