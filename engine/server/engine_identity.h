#pragma once
// The product line this engine is built for. Both engine builds come from one
// source tree; each build names its line's identity header in
// MV_ENGINE_LINE_IDENTITY (see CMakeLists.txt). The interface and class ids
// come from the line's generated "interfaces/engine.h".

#ifndef MV_ENGINE_LINE_IDENTITY
#error "the engine server is built for one product line: define MV_ENGINE_LINE_IDENTITY"
#endif

#include MV_ENGINE_LINE_IDENTITY

namespace mv::engine_line {

// Resources every line's program carries.
inline constexpr unsigned short kEngineListScriptId = 100;   // application id and engine list entry
inline constexpr unsigned short kClassScriptId = 104;        // TranslationEngine's class registration
inline constexpr unsigned int kVersionStringId = 130;        // the file version

}  // namespace mv::engine_line
