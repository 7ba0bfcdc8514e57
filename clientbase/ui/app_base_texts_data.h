#pragma once
// The generated tables behind app_base_texts.h (see generate_app_base_texts.py).

namespace mv::app_base_texts {

struct TextRow {
    long key;
    const char* text[3];  // English, Japanese, Spanish
    bool silent;          // reported without showing anything
};

extern const TextRow kMessages[];  // ascending keys
extern const int kMessageCount;
extern const TextRow kErrorCodes[];  // ascending codes
extern const int kErrorCodeCount;

}  // namespace mv::app_base_texts
