/*
 * Carries one send from the pointer to the touch window: the source is read, the text becomes a
 * record, and the send function's HRESULT becomes the SendResult. The hot key is looked up in the
 * registry at each binding, so a changed setting takes effect at the next BindHotKey.
 */
#include "touch/sender/touch_send_app.h"

#include <cstdio>

#include "platform/win32/registry.h"

namespace mv::touch::sender {

SendResult TouchSendApp::SendOnce() {
    const std::optional<PointedText> pointed = source_.Read();
    // A text with an empty context counts as no text, so no empty record is sent.
    if (!pointed || pointed->context.empty()) {
        std::fprintf(stderr, "PiloTouchSend: no text under the pointer\n");
        return kNoText;
    }
    const HRESULT result = send_(BuildTouchRecord(*pointed));
    if (FAILED(result)) {
        std::fprintf(stderr, "PiloTouchSend: the touch window cannot be reached (0x%08X)\n",
                     static_cast<unsigned>(result));
        return kWindowNotReached;
    }
    return kSent;
}

bool TouchSendApp::BindHotKey(quick::GlobalHotKeys& keys) { return keys.Register(kSenderHotKeyId, SenderHotKey()); }

quick::HotKeyBinding SenderHotKey() {
    DWORD value = kDefaultHotKey;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSenderProfileKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD stored = 0, size = sizeof stored, type = 0;
        // A value of another type, or one whose low byte holds no key, leaves the default in
        // place.
        if (RegQueryValueExA(key, "HotKey", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && (stored & 0xFF) != 0)
            value = stored;
        RegCloseKey(key);
    }
    return quick::HotKeyFromPreferences(1, value);
}

}  // namespace mv::touch::sender
