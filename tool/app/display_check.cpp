#include "display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace corvane {
namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platform Qt starts: the option, else QT_QPA_PLATFORM, whose first
// entry (before any ';' list or ':' parameters) counts.
std::string chosenPlatform(const std::string& option)
{
    std::string platform = option.empty() ? environment("QT_QPA_PLATFORM") : option;
    return platform.substr(0, platform.find_first_of(";:"));
}

}  // namespace

std::string displayProblem(const std::string& platform, const std::string& display)
{
    const std::string chosen = chosenPlatform(platform);
    if (chosen.empty()) {
        // Qt decides by itself; a Wayland session without X11 is left to it.
        if (environment("DISPLAY").empty() && !environment("WAYLAND_DISPLAY").empty()) return {};
    } else if (chosen != "xcb") {
        return {};  // offscreen, Wayland and the like check for themselves
    }

    const std::string name = display.empty() ? environment("DISPLAY") : display;
    if (name.empty())
        return "no graphical display (DISPLAY and WAYLAND_DISPLAY are not set); "
               "start it from a desktop session, or headless with xvfb-run -a";
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached) return {};
    return "cannot open the display \"" + name + "\": no X server answers there, or it refused this user";
}

}  // namespace corvane
