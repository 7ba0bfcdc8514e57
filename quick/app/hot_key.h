#pragma once
// The global hot key that brings TenzoQuick up from anywhere. The stored
// HotKey value holds the key code in its low byte and the modifier flags of a
// hot-key control in the next (1 Shift, 2 Control, 4 Alt, 8 extended);
// registration wants the system's modifier bits instead.

#include <map>
#include <vector>

#include "platform/win32/types.h"

namespace mv::quick {

inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;

// The hot key's registration id on the frame.
inline constexpr int kHotKeyId = 5006;

struct HotKeyBinding {
    UINT virtualKey = 0;  // 0: nothing is bound
    UINT modifiers = 0;   // MOD_ bits
    bool operator==(const HotKeyBinding&) const = default;
};

// UseHotKey 0 binds nothing; otherwise the key and the converted modifiers.
HotKeyBinding HotKeyFromPreferences(DWORD useHotKey, DWORD hotKey);

// Where hot keys are bound: the display's key grab, or a recording double.
class GlobalHotKeys {
public:
    virtual ~GlobalHotKeys() = default;
    // False when the key cannot be had (taken by another program, or no
    // display that allows a grab).
    virtual bool Register(int id, const HotKeyBinding& binding) = 0;
    virtual void Unregister(int id) = 0;
};

// Keeps what was bound, for tests.
class RecordingHotKeys : public GlobalHotKeys {
public:
    bool Register(int id, const HotKeyBinding& binding) override;
    void Unregister(int id) override;

    // The binding of the id; a binding with key 0 when none.
    HotKeyBinding Bound(int id) const;
    int UnregisterCount() const { return unregisterCount_; }

private:
    std::map<int, HotKeyBinding> bound_;
    int unregisterCount_ = 0;
};

}  // namespace mv::quick
