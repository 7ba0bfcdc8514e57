#pragma once
// The options of one translation, decoded from preference texts, with the
// dictionaries and archives it uses. A copy holds its own uses of every
// dictionary and archive, so a translation keeps them open even when the
// preferences change meanwhile.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/base/archive_services.h"
#include "engine/dictionary/dictionary_ex.h"

namespace mv {

class PrefsInterfaceWrapper;

struct TranslationSettings {
    static constexpr int kAuxVerbChoiceCount = 28;
    static constexpr int kTechnicalDomainCount = 20;

    std::vector<Dictionary_EX> dictionaries;
    std::int32_t speed = 50;
    bool honourPriority2 = false;
    bool honourPriority5 = false;
    bool showArts = false;
    bool dialogue = false;
    bool parenthesesAtEnd = false;
    bool shortenRepeatedLetters = false;
    std::int32_t politeness = 1;
    // 0: chosen automatically; otherwise the position of the keyword from 1.
    std::array<std::int32_t, kAuxVerbChoiceCount> auxVerbChoices{};
    std::int32_t inputTextDomain = 1;
    std::int32_t properNouns = 1;
    std::int32_t they = 0;
    std::int32_t digits = 2;
    std::int32_t you = 0;
    // Both start on; decoding always sets them from their preference.
    bool showGLOMs = true;
    bool useFuzzy = true;
    bool fuzzyMatchOfAnyFormality = false;
    std::int32_t fuzzyStrength = 85;
    std::array<bool, kTechnicalDomainCount> technicalDomains{};
    std::vector<ArchiveRepHandle> archives;

    // Decodes every option preference once. Unset, empty and unlisted values
    // keep their field; a failing read of the object is thrown as its HRESULT.
    void DecodeOptions(const PrefsInterfaceWrapper& preferences);
};

}  // namespace mv
