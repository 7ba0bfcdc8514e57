/*
 * Turns an error code into its message by table index, answering an empty string for codes out of
 * range.
 */
#include "examples/engine/exm_codes.h"

#include <iterator>

namespace mv::examples {

extern const char16_t* const kExmErrorMessages[21];

std::u16string ExmErrorMessage(std::int32_t code) {
    if (code < 0 || code >= static_cast<std::int32_t>(std::size(kExmErrorMessages))) return {};
    return kExmErrorMessages[code];
}

}  // namespace mv::examples
