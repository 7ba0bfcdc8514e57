#pragma once
// The generated part-of-speech tables (see generate_pos_tables.py). Use the
// accessors of pos_names.h and pos_classes.h rather than these arrays.

#include <cstdint>

namespace mv::pos_data {

struct POSClassRow {
    std::uint16_t code;
    std::uint8_t attribute;
    std::uint8_t spare;
};

struct POSClass {
    std::uint16_t count;
    const POSClassRow* rows;
};

extern const char* const kPOSNames[];  // ends with a null entry
extern const int kPOSNameCount;
extern const POSClass kPOSClasses[];
extern const int kPOSClassCount;

}  // namespace mv::pos_data
