#pragma once
// The generated HRESULT-name table (see generate_hresult_names.py); use
// HResultName rather than the array.

#include <cstdint>

namespace mv::hresult_names {

struct Row {
    std::uint32_t value;
    const char* name;
};

extern const Row kRows[];  // ascending values
extern const int kRowCount;

}  // namespace mv::hresult_names
