#include "engine/server/engine_translation_services.h"

#include <mutex>

#include "engine/generation/japanese_generation.h"

namespace mv {

void InstallEngineTranslationServices() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Japanese generation; the English analysis and the rule passes of
        // transfer and generation install themselves here as well.
        InstallGenerationServices();
    });
}

}  // namespace mv
