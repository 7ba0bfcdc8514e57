/*
 * Finds the report row of an entry-check error by linear search, first match winning.
 */
#include "engine/userdict/ud_validation_errors.h"

namespace mv {

UDValidationErrorRow UDValidationErrorFor(std::int32_t error) {
    for (int i = 0; i < kUDValidationErrorCount; ++i)
        if (kUDValidationErrors[i].error == error) return kUDValidationErrors[i];
    return {error, 9999, 3};
}

}  // namespace mv
