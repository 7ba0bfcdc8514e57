#pragma once
// A client's part-of-speech settings: one setting per index of three
// parallel arrays (starts and lengths in UTF-16 units, and names).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace mv {

struct POSSetting {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::u16string name;

    bool operator==(const POSSetting&) const = default;
};

// Appends the settings. Each VARIANT must hold a one-dimensional array (not
// by reference) of the element type it claims: starts and lengths of 4-byte
// integers, names of BSTRs directly or inside VARIANTs; the three of the
// same size. A failure is thrown as an HRESULT after the settings read
// before it were appended.
void ReadPOSSettingArrays(const VARIANT& starts, const VARIANT& lengths, const VARIANT& names,
                          std::vector<POSSetting>& settings);

// New one-dimensional arrays, lower bound 0: starts and lengths
// VT_ARRAY|VT_UI4, names VT_ARRAY|VT_BSTR. The outputs are cleared only once
// all three are made; a failure is thrown as an HRESULT.
void WritePOSSettingArrays(const std::vector<POSSetting>& settings, VARIANT* starts, VARIANT* lengths,
                           VARIANT* names);

}  // namespace mv
