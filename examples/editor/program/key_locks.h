#pragma once
// Whether caps lock (0) or num lock (1) is on, from the keyboard's
// indicators; false where the window system does not tell. Tests replace it.

#include <functional>

namespace mv::examples {

using KeyLockQuery = std::function<bool(int lock)>;
bool KeyLockOn(int lock);
// An empty query puts back the window system's.
void SetKeyLockQuery(KeyLockQuery query);

}  // namespace mv::examples
