/*
 * Shifts dictionary priorities to start at zero and turns selection codes into flags.
 */
#include "engine/translator/translation_options.h"

#include <algorithm>

namespace mv {

void DictionaryStack::Normalize() {
    double smallest = 32767.0;
    double largest = 0.0;
    for (const auto& [number, priority] : priorities) {
        smallest = std::min(smallest, priority);
        largest = std::max(largest, priority);
    }
    if (!priorities.empty()) {
        // Priorities 2, 5 and 9 become 0, 3 and 7, with a range of 7. The differences between
        // dictionaries stay the same, and an empty stack keeps its range.
        for (auto& entry : priorities) entry.second -= smallest;
        range = largest - smallest;
    }
    normalised = true;
}

void SelectionModeFlags::Set(std::int32_t code) {
    switch (code) {
        case 41: first = second = third = true; break;
        case 42: first = true, second = false, third = false; break;
        case 43: first = false, second = true, third = false; break;
        case 44: first = false, second = false, third = true; break;
        default: break;
    }
}

}  // namespace mv
