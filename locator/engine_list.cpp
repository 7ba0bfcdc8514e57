/*
 * Turns the registry's list of engines into InstalledEngine records and compares their versions.
 * ReadEngineList goes through the subkeys, has SplitFullName divide each key's name, and fills the
 * rest from the key's values. Nothing is kept between calls. OlderVersion works on the version
 * text alone and needs no registry.
 */
#include "locator/engine_list.h"

#include "platform/com/registry_access.h"

namespace mv::locator {

namespace {

// Accepts "1.0" and also "1.", but not ".5" or "v2".
bool IsVersionWord(std::u16string_view word) {
    if (word.empty() || word.front() < u'0' || word.front() > u'9') return false;
    for (char16_t c : word) {
        if ((c < u'0' || c > u'9') && c != u'.') return false;
    }
    return true;
}

// The numbers of a dotted version, up to 9 digits each (more cannot be told apart).
std::vector<unsigned long> VersionNumbers(const std::u16string& version) {
    // Begins with one zero, so an empty version compares equal to "0".
    std::vector<unsigned long> numbers{0};
    int digits = 0;
    for (char16_t c : version) {
        if (c == u'.') {
            numbers.push_back(0);
            // Nine digits stay below 2^32, so the sum fits a 32-bit unsigned long; further digits
            // of the same number are dropped.
            digits = 0;
        } else if (c >= u'0' && c <= u'9' && digits < 9) {
            numbers.back() = numbers.back() * 10 + static_cast<unsigned long>(c - u'0');
            ++digits;
        }
    }
    while (numbers.size() > 1 && numbers.back() == 0) numbers.pop_back();
    // Trailing zeros are gone by now, so "1.0" and "1" both give {1}.
    return numbers;
}

}  // namespace

std::u16string InstalledEngine::LanguagePair() const { return sourceLanguage + u" to " + targetLanguage; }

void SplitFullName(const std::u16string& fullName, std::u16string& name, std::u16string& version) {
    const auto blank = fullName.find_last_of(u' ');
    // Requires a nonempty name before the blank: " 1.0" stays whole.
    if (blank != std::u16string::npos && blank > 0 && IsVersionWord(std::u16string_view(fullName).substr(blank + 1))) {
        name = fullName.substr(0, blank);
        version = fullName.substr(blank + 1);
    } else {
        name = fullName;
        version.clear();
    }
}

// Compares number by number: {9, 1} comes before {10}, though as text "10.0" would sort first.
bool OlderVersion(const std::u16string& a, const std::u16string& b) { return VersionNumbers(a) < VersionNumbers(b); }

std::vector<InstalledEngine> ReadEngineList(HKEY root, const std::u16string& path) {
    std::vector<InstalledEngine> engines;
    for (const std::u16string& key : com::RegistrySubKeys(root, path)) {
        const std::u16string keyPath = path + u"\\" + key;
        // A missing value reads as empty text, so the ProgID check below covers both.
        auto value = [&](const char16_t* name) { return com::ReadRegistryString(root, keyPath, name).value_or(u""); };
        InstalledEngine engine;
        engine.fullName = key;
        SplitFullName(key, engine.name, engine.majorVersion);
        engine.engineProgId = value(u"TranslationEngine");
        if (engine.engineProgId.empty()) continue;
        engine.sourceLanguage = value(u"SourceLanguage");
        engine.targetLanguage = value(u"TranslationLanguage");
        engine.preferencesEditorProgId = value(u"PreferencesEditor");
        engine.dictionaryBrowserProgId = value(u"DictionaryBrowser");
        engine.userDictionaryEditorProgId = value(u"UDEditor");
        engine.tmaEditorProgId = value(u"TMAEditor");
        engine.fuzzyMatchEditorProgId = value(u"FuzzyEditor");
        engines.push_back(std::move(engine));
    }
    return engines;
}

}  // namespace mv::locator
