#pragma once
// The engine's built-in default preferences: the dictionary list (the
// built-in dictionaries, then the system dictionary, then an empty entry that
// ends the list) followed by the option table.

#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace mv {

// Writes every name with its value through ITranslationPreferences2, else
// ITranslationPreferences. Throws E_NOINTERFACE for an object with neither,
// and the HRESULT of the first failing write (which stops the list).
void ApplyBuiltInDefaultPreferences(IDispatch* preferences, const std::vector<std::u16string>& builtInDictionaries);

// "Dictionary_" followed by the index in decimal.
std::u16string DictionaryPreferenceName(std::size_t index);

}  // namespace mv
