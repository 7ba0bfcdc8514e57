#pragma once
// The desktop's accessibility switch. Programs publish what their windows
// show to the accessibility bus only while the desktop says that an
// assistive program runs; the sender is one, so it turns the switch on.

namespace mv::touch::sender {

enum class AccessibilitySwitch {
    kWasOn,      // programs publish their text already
    kTurnedOn,   // turned on now: running programs start publishing shortly
    kUnavailable // no session bus or no accessibility bus on it
};

// Turns the desktop's accessibility on ("IsEnabled" of the accessibility
// bus's status object) unless it is on already.
AccessibilitySwitch TurnOnDesktopAccessibility();

}  // namespace mv::touch::sender
