/*
 * Finds a code's record by a linear scan, which needs no sorted table.
 */
#include "engine/generation/transfer/conversion_codes.h"

namespace mv {

const ConversionCodeDef* FindConversionCode(int code) {
    for (const ConversionCodeDef& def : kConversionCodeDefs) {
        if (def.code == code) return &def;
    }
    return nullptr;
}

}  // namespace mv
