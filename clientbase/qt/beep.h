#pragma once
// The program's sounds: the warning sound that stands in for an alert that
// could not be shown, and the simple beep of a switched-off message.

#include <functional>

namespace mv::client {

enum class BeepKind { kSimple, kWarning };

void Beep(BeepKind kind);

// Tests listen to beeps instead of the speaker; an empty function restores
// the real sound.
void SetBeepHandler(std::function<void(BeepKind)> handler);

}  // namespace mv::client
