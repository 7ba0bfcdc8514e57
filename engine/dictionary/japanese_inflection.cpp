#include "engine/dictionary/japanese_inflection.h"

#include <atomic>

namespace mv {
namespace {

std::atomic<JapaneseInflector> gInflector{nullptr};

}  // namespace

void SetJapaneseInflector(JapaneseInflector inflector) { gInflector.store(inflector); }

std::string InflectJapaneseForPOS(const std::string& storedTranslation, int conjugationClass, int posCode) {
    if (storedTranslation.empty()) return std::string();
    if (JapaneseInflector inflector = gInflector.load()) return inflector(storedTranslation, conjugationClass, posCode);
    return storedTranslation;
}

}  // namespace mv
