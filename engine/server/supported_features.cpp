#include "engine/server/supported_features.h"

#include "engine/server/engine_tables_data.h"
#include "platform/win32/text.h"

namespace mv {

bool IsFeatureSupported(const char* featureName) {
    if (!featureName || !*featureName) return false;
    for (int i = 0; i < engine_tables::kSupportedFeatureCount; ++i) {
        if (lstrcmpiA(featureName, engine_tables::kSupportedFeatures[i]) == 0) return true;
    }
    return false;
}

}  // namespace mv
