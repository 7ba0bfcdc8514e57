#pragma once
// The hot key on the display: a key grab on the X11 root window, reported
// through Qt's native event filter. Other displays (Wayland, offscreen) give
// no binder: the window then has no hot key.

#include <functional>
#include <memory>

#include "quick/app/hot_key.h"

namespace mv::quick {

// Null when the display allows no global key grab. `pressed` runs on the
// main thread for every press of a bound key.
std::unique_ptr<GlobalHotKeys> CreateDisplayHotKeys(std::function<void()> pressed);

}  // namespace mv::quick
