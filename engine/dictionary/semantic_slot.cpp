/*
 * Clears, copies and tests one semantic record, reading its two lists only as far as their end
 * marks.
 */
#include "engine/dictionary/semantic_slot.h"

#include <cstring>

namespace mv {

void SemanticSlot::Clear() {
    flags &= static_cast<std::uint8_t>(~kFlagBits);
    // Ending both lists at their first place is enough; what lies behind is not read.
    atoms[0] = 0;
    words[0][0] = '\0';
}

void SemanticSlot::Assign(const SemanticSlot& source) {
    flags = static_cast<std::uint8_t>((flags & ~kFlagBits) | (source.flags & kFlagBits));
    for (int i = 0; i < kAtomCount; ++i) {
        atoms[i] = source.atoms[i];
        // The 0 is copied before the loop stops, so the copy ends where the source does.
        if (source.atoms[i] == 0) break;
    }
    for (int i = 0; i < kWordCount; ++i) {
        std::strncpy(words[i], source.words[i], kWordSize);
        if (source.words[i][0] == '\0') break;
    }
}

bool SemanticSlot::IsEmpty() const { return (flags & kFlagBits) == 0 && atoms[0] == 0 && words[0][0] == '\0'; }

}  // namespace mv
