/*
 * Keeps the process-wide services behind one mutex; readers get a copy of the pointers, so a later
 * installation does not change what a running caller already holds.
 */
#include "engine/translator/translation_services.h"

#include <mutex>

namespace mv {

namespace {
std::mutex servicesLock;
TranslationServices installed;
}  // namespace

TranslationServices InstalledTranslationServices() {
    std::lock_guard guard(servicesLock);
    return installed;
}

void InstallTranslationServices(const TranslationServices& services) {
    std::lock_guard guard(servicesLock);
    installed = services;
}

void InstallAnalysisServices(AnalysisServices* analysis) {
    std::lock_guard guard(servicesLock);
    installed.analysis = analysis;
}

}  // namespace mv
