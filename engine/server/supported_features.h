#pragma once
// The named features clients may ask the engine about.

#include <string_view>

namespace mv {

// True when the name (narrow, ANSI code page) is one of the engine's
// features, compared without regard to case; false for an empty name.
bool IsFeatureSupported(const char* featureName);

}  // namespace mv
