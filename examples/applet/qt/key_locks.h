#pragma once
// Whether caps lock (0) or num lock (1) is on, from the keyboard's
// indicators; false where the window system does not tell. Tests replace it.

#include <functional>

class QLabel;
class QStatusBar;

namespace mv::applet {

using KeyLockQuery = std::function<bool(int lock)>;
bool KeyLockOn(int lock);
// An empty query puts back the window system's.
void SetKeyLockQuery(KeyLockQuery query);

// "CAP" and "NUM" at the status bar's right end.
void AddLockIndicators(QStatusBar* bar, QLabel* (&locks)[2]);
// Each indicator enabled while its lock is on.
void UpdateLockIndicators(QLabel* const (&locks)[2]);

}  // namespace mv::applet
