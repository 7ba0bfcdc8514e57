#pragma once
// The analysis options of one run, as the chain derives them from the
// translation settings and hands a copy to the translator (which copies it
// into every sentence's analysis).

#include <array>
#include <cstdint>
#include <map>

namespace mv {

// Dictionary number to its look-up priority.
using DictionaryPriorityMap = std::map<std::uint16_t, double>;

struct DictionaryStack {
    bool normalised = false;
    float threshold = -7.0f;
    DictionaryPriorityMap priorities;
    double range = 0.0;

    // A number already present keeps its first priority.
    void Add(std::uint16_t number, double priority) { priorities.emplace(number, priority); }
    // Shifts every priority so that the smallest becomes 0.
    void Normalize();
};

struct WeightPercent {
    std::int32_t percent = 0;
    double weight = 0.0;

    void Set(std::int32_t value) {
        percent = value;
        weight = value * 0.11 * 0.01;
    }
};

struct SelectionModeFlags {
    bool first = true;
    bool second = true;
    bool third = true;

    // 41 all three, 42 to 44 one each; other codes keep the flags.
    void Set(std::int32_t code);
};

struct TranslationOptions {
    static constexpr int kAuxVerbChoiceCount = 28;
    static constexpr int kSubjectDomainCount = 20;

    // Formality values.
    static constexpr std::int32_t kDa = 21;
    static constexpr std::int32_t kDesu = 22;
    static constexpr std::int32_t kDearu = 23;

    DictionaryStack dictionaryStack;
    WeightPercent weight;
    bool transDialog = false;
    bool transParenAtEnd = false;
    bool shortenRepeatedLetters = false;
    std::uint16_t parseEffort = 10;
    // Scores the analysis's score graph keeps per node (more for
    // alternate translations).
    std::uint16_t scoresPerNode = 1;
    bool salvageOnLimit = true;
    std::int32_t properNounMode = 13;
    bool showGLOMs = true;
    SelectionModeFlags selectionMode;
    bool showArts = false;
    std::int32_t formality = 0;
    std::int32_t removeYou = 0;
    // 0 unchanged, 1 half width, 2 full width.
    std::int32_t digitMode = 0;
    std::array<std::int32_t, kAuxVerbChoiceCount> auxVerbChoices{};
    std::array<bool, kSubjectDomainCount> subjectDomains{};
};

}  // namespace mv
