/*
 * Finds the text under the pointer by walking the accessibility tree from the desktop through
 * applications and windows to the deepest object at that point. From there it climbs back up until
 * an object yields text, which is cut to its paragraph and handed to PointedTextAt for the word
 * and the rest of the line. The constructor turns accessibility on, and if that changed the
 * switch, Read keeps retrying for a few seconds while programs begin to publish. Failed calls
 * count as nothing found, and their errors are cleared before the error variable is used again.
 */
#include "touch/sender/atspi_pointer_text.h"

#include <atspi/atspi.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "touch/sender/desktop_accessibility.h"

namespace mv::touch::sender {
namespace {

// One reference of a GObject, released at the end of its scope.
template <class T>
struct Held {
    // Owned: the constructor takes over a reference the caller already has and adds none.
    T* object = nullptr;
    Held() = default;
    explicit Held(T* o) : object(o) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept : object(other.object) { other.object = nullptr; }
    Held& operator=(Held&& other) noexcept {
        // The swap hands the old object to the source, whose destructor releases it.
        std::swap(object, other.object);
        return *this;
    }
    ~Held() {
        if (object) g_object_unref(object);
    }
    explicit operator bool() const { return object != nullptr; }
};

// Frees the error and sets the pointer back to null, as GLib requires before the same variable is
// passed to another call.
void Forget(GError*& error) { g_clear_error(&error); }

bool Contains(AtspiAccessible* accessible, int x, int y) {
    Held<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component) return false;
    GError* error = nullptr;
    const bool inside = atspi_component_contains(component.object, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
    Forget(error);
    return inside;
}

bool Showing(AtspiAccessible* accessible) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states) return false;
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    return showing;
}

// The accessible objects at the point from a window down to the deepest.
std::vector<Held<AtspiAccessible>> PathAt(Held<AtspiAccessible> window, int x, int y) {
    std::vector<Held<AtspiAccessible>> path;
    path.push_back(std::move(window));
    // The bound ends the descent if a program's tree loops or keeps returning new objects.
    for (int depth = 0; depth < 64; ++depth) {
        Held<AtspiComponent> component(atspi_accessible_get_component_iface(path.back().object));
        if (!component) break;
        GError* error = nullptr;
        Held<AtspiAccessible> child(
            atspi_component_get_accessible_at_point(component.object, x, y, ATSPI_COORD_TYPE_SCREEN, &error));
        Forget(error);
        // An object may name itself as the one at the point, which means there is nothing deeper.
        if (!child || child.object == path.back().object) break;
        path.push_back(std::move(child));
    }
    return path;
}

// The UTF-16 index of a character offset of a UTF-8 text.
std::size_t Utf16Index(const std::u16string& text, long characters) {
    std::size_t index = 0;
    for (long i = 0; i < characters && index < text.size(); ++i)
        index += (text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size()) ? 2 : 1;
    return index;
}

// The paragraph (lines up to a blank line) around a UTF-16 index.
std::pair<std::size_t, std::size_t> ParagraphAround(const std::u16string& text, std::size_t at) {
    // Both ends start at the pointer and move outwards until two line feeds in a row. In
    // "ab\n\ncd" with index 5 this gives 4 to 6, which is "cd"; a single line feed does not end
    // the paragraph.
    std::size_t start = at, end = at;
    while (start > 0 && !(text[start - 1] == u'\n' && start >= 2 && text[start - 2] == u'\n')) --start;
    while (end < text.size() && !(text[end] == u'\n' && end + 1 < text.size() && text[end + 1] == u'\n')) ++end;
    return {start, end};
}

std::optional<PointedText> TextAt(AtspiAccessible* accessible, int x, int y) {
    Held<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text) return std::nullopt;
    GError* error = nullptr;
    const gint offset = atspi_text_get_offset_at_point(text.object, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
    Forget(error);
    // A negative offset means that no character lies at the point.
    if (offset < 0) return std::nullopt;
    const gint count = atspi_text_get_character_count(text.object, &error);
    Forget(error);
    if (count <= 0) return std::nullopt;
    // The text around the pointer, read whole (not every toolkit answers the
    // paragraph and line questions), then cut to its paragraph.
    const gint half = static_cast<gint>(kContextLimit);
    // The window reaches up to kContextLimit characters to either side. With 5000 characters and
    // offset 4000, it runs from 1000 to 5000. Comparing the distance left with the limit avoids
    // adding past the end.
    const gint from = offset > half ? offset - half : 0;
    const gint to = count - offset > half ? offset + half : count;
    gchar* utf8 = atspi_text_get_text(text.object, from, to, &error);
    Forget(error);
    if (!utf8) return std::nullopt;
    glong length = 0;
    gunichar2* wide = g_utf8_to_utf16(utf8, -1, nullptr, &length, nullptr);
    g_free(utf8);
    if (!wide) return std::nullopt;
    const std::u16string around(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(length));
    g_free(wide);
    // The offset counts from the start of the whole text, so the part cut off in front is taken
    // away first.
    const std::size_t position = Utf16Index(around, offset - from);
    const auto [start, end] = ParagraphAround(around, position);
    // An empty paragraph counts as no text, so the caller goes on to the parent object.
    if (end <= start) return std::nullopt;
    return PointedTextAt(around.substr(start, end - start), position - start);
}

bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace

AtspiPointerText::AtspiPointerText(std::function<QPoint()> pointer) : pointer_(std::move(pointer)) {
    using namespace std::chrono_literals;
    // If the switch was on already, the deadline stays at the clock's epoch and Read makes a
    // single attempt.
    if (HasDisplay() && TurnOnDesktopAccessibility() == AccessibilitySwitch::kTurnedOn)
        publishingUntil_ = std::chrono::steady_clock::now() + 5s;
}

std::optional<PointedText> AtspiPointerText::Read() {
    using namespace std::chrono_literals;
    if (!HasDisplay()) return std::nullopt;
    // The library is initialised once per process, and the result is kept for later reads.
    static const bool started = atspi_init() <= 1;  // 1: started before
    if (!started) return std::nullopt;
    // One attempt is made whatever the deadline. Further ones follow at 100 ms intervals while
    // programs may still be publishing, and they block the calling thread.
    std::optional<PointedText> text = ReadOnce();
    while (!text && std::chrono::steady_clock::now() < publishingUntil_) {
        std::this_thread::sleep_for(100ms);
        text = ReadOnce();
    }
    return text;
}

std::optional<PointedText> AtspiPointerText::ReadOnce() {
    // Limits in milliseconds for a call and for an application's start-up period, so that a
    // program that does not answer cannot hold up the search for long.
    atspi_set_timeout(1000, 5000);
    // Asked again at each attempt, so a retry follows a pointer that has moved.
    const QPoint pointer = pointer_();
    const int x = pointer.x(), y = pointer.y();
    Held<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    GError* error = nullptr;
    const gint applications = atspi_accessible_get_child_count(desktop.object, &error);
    Forget(error);
    for (gint a = 0; a < applications; ++a) {
        Held<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.object, a, &error));
        Forget(error);
        if (!application) continue;
        const gint windows = atspi_accessible_get_child_count(application.object, &error);
        Forget(error);
        for (gint w = 0; w < windows; ++w) {
            Held<AtspiAccessible> window(atspi_accessible_get_child_at_index(application.object, w, &error));
            Forget(error);
            // Hidden windows can still be listed with their old bounds, so both the state and the
            // position are checked. A window at the point without text does not end the search.
            if (!window || !Showing(window.object) || !Contains(window.object, x, y)) continue;
            // The deepest object with text: a view's viewport has none of its own.
            std::vector<Held<AtspiAccessible>> path = PathAt(std::move(window), x, y);
            for (auto at = path.rbegin(); at != path.rend(); ++at)
                if (auto text = TextAt(at->object, x, y)) return text;
        }
    }
    return std::nullopt;
}

}  // namespace mv::touch::sender
