#pragma once
// How an entry-check error number is reported: the engine's error code (its
// message-table entry) and the severity.

#include <cstdint>

namespace mv {

struct UDValidationErrorRow {
    std::int32_t error;
    std::int32_t code;
    std::int32_t severity;
};

extern const UDValidationErrorRow kUDValidationErrors[];
extern const int kUDValidationErrorCount;

// The row of the error number; numbers without one give code 9999, severity 3.
UDValidationErrorRow UDValidationErrorFor(std::int32_t error);

}  // namespace mv
