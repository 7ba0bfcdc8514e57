/*
 * Keeps one process-wide maker pointer, atomic so that it can be replaced while other threads
 * create translations.
 */
#include "engine/server/background_translation_maker.h"

#include <atomic>

#include "engine/server/background_translation.h"

namespace mv {

namespace {
// The engine's own background translation unless another is installed.
std::atomic<BackgroundTranslationMaker> installedMaker{&MakeBackgroundTranslationObject};
}  // namespace

void SetBackgroundTranslationMaker(BackgroundTranslationMaker maker) { installedMaker.store(maker); }

HRESULT MakeBackgroundTranslation(IDispatch** backgroundTranslation) {
    if (!backgroundTranslation) return E_POINTER;
    *backgroundTranslation = nullptr;
    // Loaded once, so a null installed meanwhile cannot slip in between the test and the call.
    const BackgroundTranslationMaker maker = installedMaker.load();
    return maker ? maker(backgroundTranslation) : E_NOTIMPL;
}

}  // namespace mv
