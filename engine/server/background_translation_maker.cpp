#include "engine/server/background_translation_maker.h"

#include <atomic>

namespace mv {

namespace {
std::atomic<BackgroundTranslationMaker> installedMaker{nullptr};
}  // namespace

void SetBackgroundTranslationMaker(BackgroundTranslationMaker maker) { installedMaker.store(maker); }

HRESULT MakeBackgroundTranslation(IDispatch** backgroundTranslation) {
    if (!backgroundTranslation) return E_POINTER;
    *backgroundTranslation = nullptr;
    const BackgroundTranslationMaker maker = installedMaker.load();
    return maker ? maker(backgroundTranslation) : E_NOTIMPL;
}

}  // namespace mv
