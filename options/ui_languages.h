#pragma once
// The preferences editor knows two user-interface languages: index 0 English
// and 1 Japanese. Every other stored name, and every other system language,
// means English.

#include <string>

namespace mv::options {

// "English" or "Japanese" in any case; anything else (Spanish too) is 0.
int UILanguageIndexForName(const std::string& name);
// "English", "Japanese"; empty for any other index.
std::string UILanguageNameForIndex(int index);
// The primary language of the user's default locale: Japanese 1, else 0.
int SystemUILanguageIndex();
// "Help_E" or "Help_J".
std::string HelpFolderName(int index);

}  // namespace mv::options
