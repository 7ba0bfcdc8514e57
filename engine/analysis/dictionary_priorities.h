#pragma once
// The dictionary precedence of a translation: lower values are preferred,
// and the sentence's temporary dictionaries come after every other one.

#include <cstdint>
#include <map>

#include "engine/translator/translation_options.h"

namespace mv {

class DictionaryPriorities {
public:
    DictionaryPriorities() = default;
    explicit DictionaryPriorities(const DictionaryStack& stack);

    // A number already present keeps its priority.
    void Add(std::uint16_t number, double priority) { priorities_.emplace(number, priority); }
    void Normalise();
    double PriorityOf(std::uint16_t number) const;

    bool Normalised() const { return normalised_; }
    double Range() const { return range_; }
    const std::map<std::uint16_t, double>& Priorities() const { return priorities_; }

private:
    bool normalised_ = false;
    double range_ = -32768.0;
    std::map<std::uint16_t, double> priorities_;
};

}  // namespace mv
