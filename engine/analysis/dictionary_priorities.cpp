/*
 * Holds a priority per dictionary number and answers look-ups by it. Once the values are
 * normalised, temporary and unknown numbers get range_ + 1, which places them behind every stored
 * one.
 */
#include "engine/analysis/dictionary_priorities.h"

#include <algorithm>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

DictionaryPriorities::DictionaryPriorities(const DictionaryStack& stack)
    : normalised_(stack.normalised), range_(stack.normalised ? stack.range : -32768.0) {
    for (const auto& [number, priority] : stack.priorities) priorities_.emplace(number, priority);
}

void DictionaryPriorities::Normalise() {
    double smallest = 32767.0;
    double largest = -32768.0;
    for (const auto& [number, priority] : priorities_) {
        smallest = std::min(smallest, priority);
        largest = std::max(largest, priority);
    }
    // Priorities 5, 8 and 12 become 0, 3 and 7 with a range of 7, so an unknown dictionary then
    // gets 8.
    for (auto& entry : priorities_) entry.second -= smallest;
    range_ = largest - smallest;
    normalised_ = true;
}

double DictionaryPriorities::PriorityOf(std::uint16_t number) const {
    if (IsTemporaryDictionaryNumber(number)) return range_ + 1.0;
    const auto found = priorities_.find(number);
    // A dictionary never added comes after every stored one.
    return found != priorities_.end() ? found->second : range_ + 1.0;
}

}  // namespace mv
