#pragma once
// The generated tables of the proxy's engine error texts (see
// generate_engine_error_texts.py); use engine_error_text.h rather than these.
// Each message has three forms: English, Japanese, Spanish.

#include "engine/server/error_arguments.h"

namespace mv::engine_error_texts {

struct MessageRow {
    long code;
    mv::MessageArgument argument;
    const char* text[3];
};

struct FieldRow {
    long code;
    const char* name;
};

extern const MessageRow kMessages[];  // ascending codes
extern const int kMessageCount;
extern const MessageRow kDefaultMessage;
extern const FieldRow kFields[];  // ascending codes
extern const int kFieldCount;

}  // namespace mv::engine_error_texts
