#pragma once
// The engine's version texts.

#include <string>

namespace mv {

// The file version from the program's string table ("1.0.5.82").
std::string EngineVersionString();
// The compiler's date of this build ("Jan 29 2004").
std::string EngineBuildDate();

}  // namespace mv
