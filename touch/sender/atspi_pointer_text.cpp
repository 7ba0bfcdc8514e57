#include "touch/sender/atspi_pointer_text.h"

#include <atspi/atspi.h>

#include <cstdlib>
#include <string>

namespace mv::touch::sender {
namespace {

// One reference of a GObject, released at the end of its scope.
template <class T>
struct Held {
    T* object = nullptr;
    Held() = default;
    explicit Held(T* o) : object(o) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept : object(other.object) { other.object = nullptr; }
    Held& operator=(Held&& other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~Held() {
        if (object) g_object_unref(object);
    }
    explicit operator bool() const { return object != nullptr; }
};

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

// The deepest accessible object at the point below a window.
Held<AtspiAccessible> DeepestAt(Held<AtspiAccessible> current, int x, int y) {
    for (int depth = 0; depth < 64; ++depth) {
        Held<AtspiComponent> component(atspi_accessible_get_component_iface(current.object));
        if (!component) break;
        GError* error = nullptr;
        Held<AtspiAccessible> child(
            atspi_component_get_accessible_at_point(component.object, x, y, ATSPI_COORD_TYPE_SCREEN, &error));
        Forget(error);
        if (!child || child.object == current.object) break;
        current = std::move(child);
    }
    return current;
}

// The UTF-16 index of a character offset of a UTF-8 text.
std::size_t Utf16Index(const std::u16string& text, long characters) {
    std::size_t index = 0;
    for (long i = 0; i < characters && index < text.size(); ++i)
        index += (text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size()) ? 2 : 1;
    return index;
}

std::optional<PointedText> TextAt(AtspiAccessible* accessible, int x, int y) {
    Held<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text) return std::nullopt;
    GError* error = nullptr;
    const gint offset = atspi_text_get_offset_at_point(text.object, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
    Forget(error);
    if (offset < 0) return std::nullopt;
    for (AtspiTextGranularity granularity : {ATSPI_TEXT_GRANULARITY_PARAGRAPH, ATSPI_TEXT_GRANULARITY_LINE}) {
        AtspiTextRange* range = atspi_text_get_string_at_offset(text.object, offset, granularity, &error);
        Forget(error);
        if (!range) continue;
        const std::string content = range->content ? range->content : "";
        const long start = range->start_offset;
        g_free(range->content);
        g_free(range);
        if (content.empty()) continue;
        glong length = 0;
        gunichar2* wide = g_utf8_to_utf16(content.c_str(), -1, nullptr, &length, nullptr);
        if (!wide) continue;
        std::u16string context(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(length));
        g_free(wide);
        const std::size_t position = Utf16Index(context, offset - start);
        return PointedTextAt(std::move(context), position);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PointedText> AtspiPointerText::Read() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::nullopt;
    static const bool started = atspi_init() <= 1;  // 1: started before
    if (!started) return std::nullopt;
    atspi_set_timeout(1000, 5000);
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
            if (!window || !Showing(window.object) || !Contains(window.object, x, y)) continue;
            Held<AtspiAccessible> target = DeepestAt(std::move(window), x, y);
            if (auto text = TextAt(target.object, x, y)) return text;
        }
    }
    return std::nullopt;
}

}  // namespace mv::touch::sender
