#pragma once
// What PiloTouchSend does: reads the text at the pointer and hands its
// record to the touch window, once or at every press of its hot key.

#include <functional>
#include <string>

#include "platform/win32/types.h"
#include "quick/app/hot_key.h"
#include "touch/sender/pointer_text.h"

namespace mv::touch::sender {

// The sender's per-user settings key (below HKEY_CURRENT_USER); its "HotKey"
// value holds the key in the stored form of a hot-key control.
inline constexpr char kSenderProfileKey[] = "Software\\Merovance\\PiloTouchSend";
// Ctrl+Alt+D when nothing is stored.
inline constexpr DWORD kDefaultHotKey = 'D' | (0x02 | 0x04) << 8;
inline constexpr int kSenderHotKeyId = 1;

enum SendResult { kSent = 0, kWindowNotReached = 1, kNoText = 3 };

class TouchSendApp {
public:
    using Send = std::function<HRESULT(const std::string& record)>;
    TouchSendApp(PointerText& source, Send send) : source_(source), send_(std::move(send)) {}

    SendResult SendOnce();
    // Binds the stored hot key; each press sends once. False when the key
    // cannot be had.
    bool BindHotKey(quick::GlobalHotKeys& keys);
    void OnHotKey() { SendOnce(); }

private:
    PointerText& source_;
    Send send_;
};

// The stored hot key, or the default.
quick::HotKeyBinding SenderHotKey();

}  // namespace mv::touch::sender
