/*
 * Binds global hot keys by grabbing keys on the X11 root window. Register translates the Windows
 * key and modifiers to an X11 key code and mask, grabs them through xcb and records the grab under
 * its id. Key presses then arrive in Qt's native event filter, which compares them with the
 * recorded grabs and queues the callback. Unregister and the destructor release the grabs again.
 */
#include "quick/app/hot_key_x11.h"

#include <map>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace mv::quick {

namespace {

// Key codes of the Windows virtual keys a hot-key control offers.
KeySym KeySymOf(UINT virtualKey) {
    // Letters use the lower-case symbols, which name the key without Shift; Shift travels in the
    // modifier mask.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
    // Both ranges are consecutive: 0x73 is 3 above F1 and gives XK_F4.
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);  // F1 to F24
    switch (virtualKey) {
        case 0x20: return XK_space;
        case 0x2D: return XK_Insert;
        case 0x2E: return XK_Delete;
        case 0x24: return XK_Home;
        case 0x23: return XK_End;
        case 0x21: return XK_Prior;
        case 0x22: return XK_Next;
        default: return NoSymbol;
    }
}

std::uint16_t X11Modifiers(UINT modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & MOD_SHIFT) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_CONTROL) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_ALT) mask |= XCB_MOD_MASK_1;
    return mask;
}

// Caps Lock and Num Lock must not keep the key from working.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The lock bits are left out, so a press matches its grab whatever the state of Caps Lock and Num
// Lock.
constexpr std::uint16_t kRelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

class X11HotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter {
public:
    X11HotKeys(Display* display, xcb_connection_t* connection, std::function<void()> pressed)
        : display_(display), connection_(connection), pressed_(std::move(pressed)) {
        // Takes the root window of the first screen the server lists.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        qApp->installNativeEventFilter(this);
    }

    // The grabs go first, while the filter is still installed. qApp may already be gone when this
    // object is destroyed late.
    ~X11HotKeys() override {
        while (!grabs_.empty()) Unregister(grabs_.begin()->first);
        if (qApp) qApp->removeNativeEventFilter(this);
    }

    bool Register(int id, const HotKeyBinding& binding) override {
        // Releases the id's old grab first, so a failure below leaves the id unbound.
        Unregister(id);
        const KeySym symbol = KeySymOf(binding.virtualKey);
        if (symbol == NoSymbol) return false;
        const xcb_keycode_t code = XKeysymToKeycode(display_, symbol);
        // Code 0 means the current keyboard has no key for the symbol.
        if (code == 0) return false;
        const std::uint16_t modifiers = X11Modifiers(binding.modifiers);
        // X11 matches a grab's modifiers exactly, so each lock state needs its own grab. Control
        // with Alt becomes four grabs.
        for (std::uint16_t lock : kLockVariants) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 1, root_, modifiers | lock, code,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // Waits for the server's answer, since a key held by another program shows up as an
            // error here. The error is allocated with malloc, and the variants already grabbed are
            // given back.
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                free(error);
                Ungrab(code, modifiers);
                return false;
            }
        }
        xcb_flush(connection_);
        grabs_[id] = {code, modifiers};
        return true;
    }

    void Unregister(int id) override {
        const auto found = grabs_.find(id);
        if (found == grabs_.end()) return;
        Ungrab(found->second.code, found->second.modifiers);
        grabs_.erase(found);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, so it is masked off before comparing
        // types.
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        for (const auto& [id, grab] : grabs_) {
            if (press->detail == grab.code && (press->state & kRelevantModifiers) == grab.modifiers) {
                // Queued, so the callback runs from the event loop after the filter has returned.
                // Returning true keeps Qt from handling the press further.
                if (pressed_) QMetaObject::invokeMethod(qApp, pressed_, Qt::QueuedConnection);
                return true;
            }
        }
        return false;
    }

private:
    struct Grab {
        xcb_keycode_t code;
        std::uint16_t modifiers;
    };

    void Ungrab(xcb_keycode_t code, std::uint16_t modifiers) {
        for (std::uint16_t lock : kLockVariants) xcb_ungrab_key(connection_, code, root_, modifiers | lock);
        xcb_flush(connection_);
    }

    // Display and connection come from Qt and are not closed here.
    Display* display_;
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::function<void()> pressed_;
    std::map<int, Grab> grabs_;
};

}  // namespace

std::unique_ptr<GlobalHotKeys> CreateDisplayHotKeys(std::function<void()> pressed) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without a QGuiApplication on X11 there is nothing to grab on, and the caller gets null.
    if (!x11 || !x11->display() || !x11->connection()) return nullptr;
    return std::make_unique<X11HotKeys>(x11->display(), x11->connection(), std::move(pressed));
}

}  // namespace mv::quick
