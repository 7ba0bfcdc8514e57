/*
 * Fetches the text of the X11 primary selection over a display connection opened for that one
 * call. ReadPrimarySelection asks the owner for UTF-8 and then for Latin-1 text, and Convert
 * carries out each request: it has the owner write to a property of a private window, waits for
 * the answer and takes the property away. Large selections arrive in pieces through the same
 * property. One deadline covers all the waiting, and every failure ends as an empty optional.
 */
#include "quick/pickwell/primary_selection.h"

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

#include "platform/win32/codepage.h"

namespace mv::pickwell {
namespace {

using Clock = std::chrono::steady_clock;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A window of our own that receives the owner's answer and is gone with us.
class Requestor {
public:
    explicit Requestor(Display* display) : display_(display) {
        const Window root = DefaultRootWindow(display);
        window_ = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        // Selected before any request is sent, because an incremental transfer announces its
        // pieces only through property changes on this window.
        XSelectInput(display, window_, PropertyChangeMask);
    }
    ~Requestor() { XDestroyWindow(display_, window_); }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;
    Window Id() const { return window_; }

private:
    Display* display_;
    Window window_;
};

// Waits for an event that `wanted` accepts; false at the deadline.
bool WaitForEvent(Display* display, Clock::time_point deadline, const std::function<bool(const XEvent&)>& wanted,
                  XEvent& event) {
    for (;;) {
        // Xlib may already have read events into its own queue, where poll on the socket cannot
        // see them, so the queue is emptied before each wait. Events that `wanted` refuses are
        // dropped.
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (wanted(event)) return true;
        }
        // Worked out anew on each round, so unrelated events cannot extend the wait. Less than one
        // millisecond rounds down to 0 and ends it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (poll(&connection, 1, static_cast<int>(left)) < 0) return false;
    }
}

struct Property {
    Atom type = None;
    int format = 0;
    std::string bytes;
};

// Reads and deletes the property (deleting asks an incremental owner for more).
bool TakeProperty(Display* display, Window window, Atom name, Property& property) {
    unsigned char* data = nullptr;
    unsigned long count = 0;
    unsigned long left = 0;
    if (XGetWindowProperty(display, window, name, 0, LONG_MAX / 4, True, AnyPropertyType, &property.type,
                           &property.format, &count, &left, &data) != Success) {
        return false;
    }
    // Xlib hands out 32-bit items as longs, so with 8-byte longs three such items take 24 bytes,
    // not 12. Items of format 8 or 16 take 1 or 2 bytes; a missing property has format 0 and gives
    // no bytes.
    const std::size_t unit = property.format == 32 ? sizeof(long) : static_cast<std::size_t>(property.format / 8);
    property.bytes.assign(reinterpret_cast<const char*>(data), data ? count * unit : 0);
    if (data) XFree(data);
    return true;
}

std::u16string FromLatin1(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    // Latin-1 codes equal the first 256 Unicode code points, so each byte widens unchanged; the
    // unsigned type keeps 0xE9 from turning negative on the way to U+00E9.
    for (unsigned char c : bytes) text.push_back(c);
    return text;
}

// The selection converted to `target`, or none when the owner refuses it.
// The owner may answer with another type than asked: `type` is the one given.
std::optional<std::string> Convert(Display* display, const Requestor& requestor, Atom target,
                                   Clock::time_point deadline, Atom& type) {
    const Atom property = XInternAtom(display, "MV_PICKWELL_SELECTION", False);
    XConvertSelection(display, XA_PRIMARY, target, property, requestor.Id(), CurrentTime);
    XFlush(display);
    XEvent event{};
    // A refusal also arrives as SelectionNotify, but with no property named, and is treated like a
    // timeout.
    if (!WaitForEvent(
            display, deadline,
            [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == requestor.Id(); },
            event) ||
        event.xselection.property == None) {
        return std::nullopt;
    }
    Property first;
    if (!TakeProperty(display, requestor.Id(), property, first)) return std::nullopt;
    type = first.type;
    // For an incremental answer the first property is only a marker, and TakeProperty has already
    // deleted it, which tells the owner to send the first piece.
    if (first.type != XInternAtom(display, "INCR", False)) {
        if (first.bytes.size() > kLargestSelection) return std::nullopt;
        return first.bytes;
    }

    // Incremental: each new value is the next piece, an empty one the end.
    std::string whole;
    for (;;) {
        if (!WaitForEvent(
                display, deadline,
                [&](const XEvent& e) {
                    // Our own deletions raise PropertyNotify as well, with state PropertyDelete;
                    // only new values are pieces.
                    return e.type == PropertyNotify && e.xproperty.window == requestor.Id() &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                event)) {
            return std::nullopt;
        }
        Property piece;
        if (!TakeProperty(display, requestor.Id(), property, piece)) return std::nullopt;
        type = piece.type;
        if (piece.bytes.empty()) return whole;
        // Tested before appending, so the text never grows past the limit; a size exactly at the
        // limit is still accepted.
        if (whole.size() + piece.bytes.size() > kLargestSelection) return std::nullopt;
        whole += piece.bytes;
    }
}

}  // namespace

std::optional<std::u16string> ReadPrimarySelection(const std::string& displayName, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display) return std::nullopt;
    if (XGetSelectionOwner(display.get(), XA_PRIMARY) == None) return std::nullopt;
    // Declared after the display, so its window is destroyed before the connection closes.
    const Requestor requestor(display.get());
    std::optional<std::string> bytes;
    Atom type = None;
    // UTF-8 comes first because XA_STRING can carry only Latin-1. Both attempts share the
    // deadline, so the second has only the time the first left over.
    for (const Atom target : {XInternAtom(display.get(), "UTF8_STRING", False), XA_STRING}) {
        if ((bytes = Convert(display.get(), requestor, target, deadline, type))) break;
    }
    std::optional<std::u16string> text;
    // Decoded by the type the owner gave, not the one asked for: a UTF8_STRING request answered
    // with STRING is read as Latin-1.
    if (bytes) text = type == XA_STRING ? FromLatin1(*bytes) : ToWide(*bytes, CP_UTF8);
    // Some owners end the text with a NUL, as the clipboard does.
    if (text) text->resize(std::min(text->size(), text->find(u'\0')));
    if (!text || text->empty()) return std::nullopt;
    return text;
}

}  // namespace mv::pickwell
