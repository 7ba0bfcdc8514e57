#include "engine/server/engine_translation_services.h"

#include <mutex>

#include "engine/analysis/english_analysis.h"
#include "engine/browsing/learning/compiled_learning_interface_helper.h"
#include "engine/generation/japanese_generation.h"
#include "engine/generation/transfer/generation_passes.h"
#include "engine/server/engine_user_dictionary_services.h"

namespace mv {

void InstallEngineTranslationServices() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The English analysis, then Japanese generation with the rule
        // passes of transfer and generation.
        InstallEnglishAnalysis();
        InstallGenerationServices();
        InstallTransferPasses();
        InstallUserDictionaryServices();
        // Compiled dictionaries keep their learnt weights in weights files.
        InstallLearningWeightsStore();
    });
}

}  // namespace mv
