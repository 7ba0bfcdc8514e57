#pragma once
// The engine's two diagnostic texts: a message and its short comma-separated
// form, left by the last step that found something amiss in linguistic data
// (a word's ending in synthesis, an illegal feature value). Nothing depends
// on them; they are for people reading traces. Shared by every thread, so
// they are read and written whole under a lock.

#include <string>

namespace mv {

struct DiagnosticTexts {
    std::string message;
    std::string shortForm;
};

void SetDiagnosticTexts(std::string message, std::string shortForm);
DiagnosticTexts CurrentDiagnosticTexts();

}  // namespace mv
