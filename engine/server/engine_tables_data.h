#pragma once
// The generated tables of the engine (see generate_engine_tables.py). Use the
// functions of engine_messages.h, hresult_names.h, default_preferences.h and
// supported_features.h rather than these arrays.

#include <cstdint>

namespace mv::engine_tables {

// What a message does with its arguments.
enum class MessageArgument : unsigned char {
    kNone,            // nothing
    kText,            // argument 1 as text
    kHResult,         // argument 1 as the name of an HRESULT
    kDetails,         // the validation details of argument 1
    kDetailsDropped,  // the details are made, then not shown
    kFieldAndMisc,    // the field name, then the miscellaneous data of argument 1
    kDefault,         // the code, arguments 1 to 4 and the summary
};

struct MessageRow {
    long code;
    MessageArgument argument;
    const char* text;
};

struct HResultNameRow {
    std::uint32_t value;
    const char* name;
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
extern const HResultNameRow kHResultNames[];  // ascending values
extern const int kHResultNameCount;
extern const FieldCodeRow kFieldCodes[];
extern const int kFieldCodeCount;
extern const PreferenceRow kBuiltInOptions[];  // in the order they are written
extern const int kBuiltInOptionCount;
extern const char* const kSupportedFeatures[];
extern const int kSupportedFeatureCount;

}  // namespace mv::engine_tables
