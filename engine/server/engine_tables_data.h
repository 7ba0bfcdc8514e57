#pragma once
// The generated tables of the engine (see generate_engine_tables.py). Use the
// functions of engine_messages.h, default_preferences.h and
// supported_features.h rather than these arrays.

#include <cstdint>

#include "engine/server/error_arguments.h"

namespace mv::engine_tables {

struct MessageRow {
    long code;
    mv::MessageArgument argument;
    const char* text;
};

struct FieldCodeRow {
    long code;
    const char* text;
};

struct PreferenceRow {
    const char16_t* name;
    const char16_t* value;
};

extern const MessageRow kMessages[];  // ascending codes
extern const int kMessageCount;
extern const MessageRow kDefaultMessage;
extern const FieldCodeRow kFieldCodes[];
extern const int kFieldCodeCount;
extern const PreferenceRow kBuiltInOptions[];  // in the order they are written
extern const int kBuiltInOptionCount;
extern const char* const kSupportedFeatures[];
extern const int kSupportedFeatureCount;

}  // namespace mv::engine_tables
