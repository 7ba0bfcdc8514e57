/*
 * Finds the engine for a language pair from stored texts, and asks the engine locator when no text
 * names the pair. Load fills the list that the lookups search, so it must run before them;
 * ResolveEngineSpecification does both on a fresh list. Locator failures are not caught here and
 * reach the caller.
 */
#include "clientbase/engine/engine_configurations.h"

#include "clientbase/appbase/shared_pref_files.h"

namespace mv::client {

bool ParseEngineConfiguration(const std::string& text, EngineConfiguration& parsed) {
    const std::size_t arrow = text.find("->");
    if (arrow == std::string::npos) return false;
    parsed.languagePair = text.substr(0, arrow);
    const std::size_t colons = text.find("::");
    // The first "::" in the whole text counts, so one before the arrow makes the parse fail. In
    // "English to Japanese->Foo::2" the arrow is at 19 and the colons at 24: the name is the 3
    // characters from 21, the version starts at 26.
    if (colons == std::string::npos || colons < arrow + 2) return false;
    parsed.engineName = text.substr(arrow + 2, colons - (arrow + 2));
    parsed.version = text.substr(colons + 2);
    parsed.latest = parsed.version == "**LATEST**";
    return true;
}

EngineSpecWrapper SpecificationForConfiguration(const std::string& engineName, const std::string& version,
                                                bool latest) {
    EngineLocatorWrapper locator;
    if (latest) return locator.SpecificationForEngineA(engineName);
    for (const EngineSpecWrapper& spec : locator.EngineSpecificationsFor(engineName)) {
        // Emptiness is tested first because reading the version name throws when the specification
        // interface is missing.
        if (!spec.IsEmpty() && spec.MajorVersionNameA() == version) return spec;
    }
    return EngineSpecWrapper();
}

void EngineConfigurationList::Load() {
    texts_.clear();
    MVPrefsFile_TranslationEnginePrefs prefs;
    for (int n = 0;; ++n) {
        std::string text;
        // A gap ends the list: with numbers 0, 1 and 3 stored, only two texts are loaded.
        if (!prefs.ReadString(("EngineConfig_" + std::to_string(n)).c_str(), text)) break;
        texts_.push_back(std::move(text));
    }
}

int EngineConfigurationList::FindPair(const std::string& languagePair) const {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        EngineConfiguration parsed;
        if (ParseEngineConfiguration(texts_[i], parsed) && parsed.languagePair == languagePair)
            return static_cast<int>(i);
    }
    return -1;
}

std::string EngineConfigurationList::TextForPair(const std::string& languagePair) const {
    const int index = FindPair(languagePair);
    return index < 0 ? std::string() : texts_[static_cast<std::size_t>(index)];
}

EngineSpecWrapper EngineConfigurationList::Resolve(const std::string& languagePair) const {
    const int index = FindPair(languagePair);
    if (index >= 0) {
        EngineConfiguration parsed;
        if (!ParseEngineConfiguration(texts_[static_cast<std::size_t>(index)], parsed)) return EngineSpecWrapper();
        // A configured pair does not fall back on the locator's first engine: if the stored
        // version is not installed, the result is empty.
        return SpecificationForConfiguration(parsed.engineName, parsed.version, parsed.latest);
    }
    EngineLocatorWrapper locator;
    const std::vector<std::string> names = locator.EngineNamesForPairA(languagePair, 1);
    if (names.empty()) return EngineSpecWrapper();
    return locator.SpecificationForEngineA(names.front());
}

EngineSpecWrapper ResolveEngineSpecification(const std::string& languagePair) {
    EngineConfigurationList list;
    list.Load();
    return list.Resolve(languagePair);
}

}  // namespace mv::client
