/*
 * Converts the stored hot-key preference into a binding, and keeps bindings by id in memory
 * without touching a display.
 */
#include "quick/app/hot_key.h"

namespace mv::quick {

namespace {

// Flags of a hot-key control.
constexpr UINT kControlShift = 1;
constexpr UINT kControlControl = 2;
constexpr UINT kControlAlt = 4;

}  // namespace

HotKeyBinding HotKeyFromPreferences(DWORD useHotKey, DWORD hotKey) {
    if (useHotKey == 0) return {};
    // With hotKey 0x0341 the flags are 3, Control and Shift, and the key is 0x41; the modifiers
    // become 2 | 4 = 6. The extended flag is ignored.
    const UINT flags = (hotKey >> 8) & 0xFF;
    HotKeyBinding binding;
    binding.virtualKey = hotKey & 0xFF;
    if (flags & kControlControl) binding.modifiers |= MOD_CONTROL;
    if (flags & kControlAlt) binding.modifiers |= MOD_ALT;
    if (flags & kControlShift) binding.modifiers |= MOD_SHIFT;
    return binding;
}

bool RecordingHotKeys::Register(int id, const HotKeyBinding& binding) {
    // A refused key leaves an earlier binding of the id in place.
    if (binding.virtualKey == 0) return false;
    bound_[id] = binding;
    return true;
}

void RecordingHotKeys::Unregister(int id) {
    ++unregisterCount_;
    bound_.erase(id);
}

HotKeyBinding RecordingHotKeys::Bound(int id) const {
    const auto found = bound_.find(id);
    return found == bound_.end() ? HotKeyBinding{} : found->second;
}

}  // namespace mv::quick
