#include "engine/server/engine_translation_services.h"

#include <mutex>

#include "engine/generation/japanese_generation.h"
#include "engine/generation/transfer/generation_passes.h"

namespace mv {

void InstallEngineTranslationServices() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Japanese generation with the rule passes of transfer and
        // generation; the English analysis installs itself here as well.
        InstallGenerationServices();
        InstallTransferPasses();
    });
}

}  // namespace mv
