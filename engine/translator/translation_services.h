#pragma once
// The analysis and generation the translator calls. The process installs
// them once; until they are installed no sentence can be analysed, and
// every sentence passes through untranslated.

#include "engine/translator/analysis_services.h"
#include "engine/translator/generation_services.h"

namespace mv {

struct TranslationServices {
    AnalysisServices* analysis = nullptr;
    GenerationServices* generation = nullptr;

    bool Complete() const { return analysis && generation; }
};

// The installed services (none at first). The objects must outlive every run.
TranslationServices InstalledTranslationServices();
void InstallTranslationServices(const TranslationServices& services);
// Installs the analysis and keeps the installed generation; null removes it.
void InstallAnalysisServices(AnalysisServices* analysis);

}  // namespace mv
