/*
 * Turns the keymap of the X server's core keyboard into XKB text and builds a Keymap from it, with
 * the active group and a label naming the display. desktopKeymap makes the connection and the XKB
 * context, and keymapOfDevice reads through both. A failed connection, device lookup or keymap
 * gives nullopt, while a missing state or layout name only falls back to a default.
 */
#include "options/desktop_layout.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>

namespace corvanectl {
namespace {

// The session's keymap as XKB text, named by its active layout.
std::optional<provision::Keymap> keymapOfDevice(xcb_connection_t* connection, xkb_context* context,
                                                const std::string& source)
{
    // The id is -1 when the server gives no core keyboard.
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return std::nullopt;
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return std::nullopt;
    // The session's active group is the layout its windows type with.
    xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, device);
    // Without a state the first group, index 0, stands in for the active one.
    const xkb_layout_index_t group = state ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    if (state) xkb_state_unref(state);
    const char* layoutName = xkb_keymap_layout_get_name(keymap, group);
    // Copied here because layoutName points into the keymap, which is released two lines below.
    const std::string name = layoutName ? layoutName : "the desktop's";
    // The text is allocated for the caller, so it is copied into a string and then freed with
    // free.
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(keymap);
    if (!text) return std::nullopt;
    const std::string described = text;
    std::free(text);
    return provision::Keymap::fromText(described, name, source, group);
}

}  // namespace

std::optional<provision::Keymap> desktopKeymap()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::nullopt;
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the connection is disconnected on that path too.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The extension must be set up on the connection before keymapOfDevice asks for the device; a
    // null context skips both.
    std::optional<provision::Keymap> keymap =
        context && xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                               XKB_X11_MIN_MINOR_XKB_VERSION,
                                               XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                               nullptr, nullptr)
            ? keymapOfDevice(connection, context, std::string("the desktop session (X display ") + display + ")")
            : std::nullopt;
    if (context) xkb_context_unref(context);
    xcb_disconnect(connection);
    return keymap;
}

}  // namespace corvanectl
