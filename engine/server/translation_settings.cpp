/*
 * Turns preference texts into the option fields of a translation's settings. DecodeOptions reads
 * through an OptionReader, which mostly writes a field only when the text is usable, so the value
 * already in the field serves as the default. Keyword options come first, then flags, then the
 * auxiliary verb choices, which depend on their groups' flags.
 */
#include "engine/server/translation_settings.h"

#include <cstdlib>
#include <string>

#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/translation_settings_tables.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

using namespace settings_tables;

// Only A to Z are folded, whatever the locale; other bytes must match exactly. The whole text must
// match: "Autos" against "auto" agrees for four characters, but i is then 4 and the size 5, so the
// result is false.
bool EqualsIgnoringAsciiCase(const std::string& text, const char* keyword) {
    std::size_t i = 0;
    for (; keyword[i]; ++i) {
        if (i >= text.size()) return false;
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(text[i]) != fold(keyword[i])) return false;
    }
    return i == text.size();
}

class OptionReader {
public:
    explicit OptionReader(const PrefsInterfaceWrapper& preferences) : preferences_(preferences) {}

    // The value as narrow ANSI text; empty when unset.
    std::string Text(const char16_t* name) const { return ToNarrow(preferences_.GetPreferenceOrEmpty(name), CP_ACP); }

    // A flag field: an empty value keeps it.
    void Flag(const char16_t* name, bool& field) const {
        const std::string text = Text(name);
        // atoi decides, so "1" and "-1" turn the flag on, while "0" and a word such as "true",
        // which gives 0, turn it off.
        if (!text.empty()) field = std::atoi(text.c_str()) != 0;
    }
    void Flags(const char16_t* name, bool& first, bool& second) const {
        const std::string text = Text(name);
        if (!text.empty()) first = second = std::atoi(text.c_str()) != 0;
    }

    void Keyword(const KeywordPreference& table, std::int32_t& field) const {
        const std::string text = Text(table.name);
        if (text.empty()) return;
        for (int i = 0; i < table.valueCount; ++i) {
            if (EqualsIgnoringAsciiCase(text, table.values[i].keyword)) {
                field = table.values[i].value;
                return;
            }
        }
    }

private:
    const PrefsInterfaceWrapper& preferences_;
};

}  // namespace

void TranslationSettings::DecodeOptions(const PrefsInterfaceWrapper& preferences) {
    const OptionReader read(preferences);
    // Matched to the table rows by position, so the two orders must agree, and a new row needs its
    // pointer here.
    std::int32_t* const keywordFields[] = {&speed, &politeness, &inputTextDomain, &properNouns,
                                           &they,  &digits,     &you,             &fuzzyStrength};
    static_assert(std::size(keywordFields) == 8);
    for (int i = 0; i < kKeywordPreferenceCount; ++i) read.Keyword(kKeywordPreferences[i], *keywordFields[i]);

    read.Flags(u"HonorPriority", honourPriority2, honourPriority5);
    read.Flag(u"ShowArts", showArts);
    read.Flag(u"TransDialog", dialogue);
    read.Flag(u"TransParenAtEnd", parenthesesAtEnd);
    read.Flag(u"ShortenRepeatedLetters", shortenRepeatedLetters);
    read.Flag(u"AllowFuzzyMatchOfAnyFormality", fuzzyMatchOfAnyFormality);
    // These two start on but follow their preference even when it is unset.
    showGLOMs = false;
    useFuzzy = false;
    read.Flag(u"ShowGLOMs", showGLOMs);
    read.Flag(u"UseFuzzy", useFuzzy);
    for (int i = 0; i < kTechnicalDomainCount; ++i) {
        const std::u16string name = u"tech" + ToWide(std::to_string(i));
        bool on = technicalDomains[static_cast<std::size_t>(i)];
        // An unset preference leaves the current value in on, which is then written back
        // unchanged.
        read.Flag(name.c_str(), on);
        technicalDomains[static_cast<std::size_t>(i)] = on;
    }

    bool groupAutomatic[kAuxVerbGroupCount] = {};
    for (int g = 0; g < kAuxVerbGroupCount; ++g) read.Flag(kAuxVerbAutoSelectNames[g], groupAutomatic[g]);
    for (int i = 0; i < kAuxVerbPreferenceCount; ++i) {
        const AuxVerbPreference& choice = kAuxVerbPreferences[i];
        std::int32_t& field = auxVerbChoices[static_cast<std::size_t>(i)];
        // An automatic group overrides its members: their own preferences are not even read.
        if (groupAutomatic[choice.group]) {
            field = 0;
            continue;
        }
        const std::string text = read.Text(choice.name);
        if (text.empty()) continue;
        // Cleared before the search, so a text that matches no keyword ends as 0, the automatic
        // choice. A match on the third keyword has k = 2 and stores 3.
        field = 0;
        for (int k = 0; k < choice.keywordCount; ++k) {
            if (EqualsIgnoringAsciiCase(text, choice.keywords[k])) {
                field = k + 1;
                break;
            }
        }
    }
}

}  // namespace mv
