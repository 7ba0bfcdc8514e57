#pragma once
// The dictionary form of a stored Japanese translation comes from the
// inflection helpers of the user-dictionary side; they install themselves
// here at start-up. Until then the stored text is the translation.

#include <string>

namespace mv {

using JapaneseInflector = std::string (*)(const std::string& storedTranslation, int conjugationClass, int posCode);

// Null restores the plain stored text.
void SetJapaneseInflector(JapaneseInflector inflector);

std::string InflectJapaneseForPOS(const std::string& storedTranslation, int conjugationClass, int posCode);

}  // namespace mv
