#pragma once
// The English analysis as the translator reaches it.

#include "engine/translator/analysis_services.h"

namespace mv {

// Makes one SentenceAnalysis per sentence.
AnalysisServices& EnglishAnalysis();
// Installs it as the process's analysis (translation_services.h).
void InstallEnglishAnalysis();

}  // namespace mv
