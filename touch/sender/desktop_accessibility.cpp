/*
 * Reads the accessibility status property on the session bus and sets it to true if it is not true
 * yet. The result separates a switch that was on from one just turned on, because in the second
 * case callers need to wait for programs to publish. Both calls are synchronous and block for up
 * to their timeout.
 */
#include "touch/sender/desktop_accessibility.h"

#include <gio/gio.h>

namespace mv::touch::sender {
namespace {

constexpr char kBusName[] = "org.a11y.Bus";
constexpr char kBusPath[] = "/org/a11y/bus";
constexpr char kStatus[] = "org.a11y.Status";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr int kCallTimeoutMs = 3000;

// Releases the bus reference on the early returns as well.
struct Connection {
    GDBusConnection* bus = nullptr;
    ~Connection() {
        if (bus) g_object_unref(bus);
    }
};

// The reply of one call, or null.
GVariant* Call(GDBusConnection* bus, const char* method, GVariant* arguments) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kBusName, kBusPath, kProperties, method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    return reply;
}

}  // namespace

AccessibilitySwitch TurnOnDesktopAccessibility() {
    Connection connection;
    GError* error = nullptr;
    connection.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (!connection.bus) return AccessibilitySwitch::kUnavailable;
    // The bus going away must not end the program.
    g_dbus_connection_set_exit_on_close(connection.bus, FALSE);

    GVariant* reply = Call(connection.bus, "Get", g_variant_new("(ss)", kStatus, "IsEnabled"));
    if (!reply) return AccessibilitySwitch::kUnavailable;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A reply of another type is treated as off, which leads to the Set call below.
    const bool on = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
    if (on) return AccessibilitySwitch::kWasOn;

    reply = Call(connection.bus, "Set",
                 g_variant_new("(ssv)", kStatus, "IsEnabled", g_variant_new_boolean(TRUE)));
    // The reply to Set carries no value; its presence is what tells that the call succeeded.
    if (!reply) return AccessibilitySwitch::kUnavailable;
    g_variant_unref(reply);
    return AccessibilitySwitch::kTurnedOn;
}

}  // namespace mv::touch::sender
