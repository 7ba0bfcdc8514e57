/*
 * Reads the version text from the module's string table and takes the build date from the
 * preprocessor.
 */
#include "engine/server/engine_version.h"

#include "engine/server/engine_identity.h"
#include "platform/win32/module.h"
#include "platform/win32/resources.h"

namespace mv {

std::string EngineVersionString() {
    char text[256];
    const int length = LoadStringA(ThisModule(), engine_line::kVersionStringId, text, sizeof text);
    // LoadStringA returns 0 for a missing string, which gives an empty text.
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string EngineBuildDate() { return __DATE__; }

}  // namespace mv
