#pragma once
// The generated tables of the client's error texts (see
// generate_client_error_texts.py); use client_error_texts.h rather than these.
// Each text has three forms: English, Japanese, Spanish.

#include "engine/server/error_arguments.h"

namespace mv::client_error_texts {

struct MessageRow {
    long code;
    mv::MessageArgument argument;
    const char* text[3];
};

struct FieldRow {
    long code;
    const char* name[3];
};

extern const MessageRow kMessages[];  // ascending codes
extern const int kMessageCount;
extern const MessageRow kDefaultMessage;
extern const FieldRow kFields[];
extern const int kFieldCount;
extern const char* const kInflectionText[3];

}  // namespace mv::client_error_texts
