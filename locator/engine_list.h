#pragma once
// The engine list that the engines' registration writes: one key per
// installed engine under the line's list key, named by the engine's full
// name (the version last, as in "… Translation Engine 1.0"), with the values
// SourceLanguage, TranslationLanguage, TranslationEngine (the ProgID to
// create), DictionaryBrowser and the editors' ProgIDs. It is read afresh for
// every question, so the answers follow what is installed now.

#include <string>
#include <vector>

#include "platform/win32/registry.h"

namespace mv::locator {

struct InstalledEngine {
    std::u16string fullName;           // the key's name
    std::u16string name;               // the full name without its version
    std::u16string majorVersion;       // the version ending the full name; empty when none
    std::u16string sourceLanguage;
    std::u16string targetLanguage;
    std::u16string engineProgId;       // TranslationEngine
    std::u16string preferencesEditorProgId;
    std::u16string dictionaryBrowserProgId;
    std::u16string userDictionaryEditorProgId;
    std::u16string tmaEditorProgId;
    std::u16string fuzzyMatchEditorProgId;

    // "<source> to <target>", as the engines name their pair.
    std::u16string LanguagePair() const;
};

// Splits "<name> <version>" where the version is the last word, made of
// digits and dots and starting with a digit; without one the name is whole.
void SplitFullName(const std::u16string& fullName, std::u16string& name, std::u16string& version);

// Orders versions by their numbers ("10.0" after "9.1"); true when a is older.
bool OlderVersion(const std::u16string& a, const std::u16string& b);

// The engines listed under root\path, in the registry's order of the keys;
// empty when the key is missing. Keys without a TranslationEngine value are
// left out: nothing could create their engine.
std::vector<InstalledEngine> ReadEngineList(HKEY root, const std::u16string& path);

}  // namespace mv::locator
