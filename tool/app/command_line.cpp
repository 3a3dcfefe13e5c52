/*
 * Sorts the program's arguments into one action and the few values the program needs before Qt
 * starts. One pass goes from left to right: help and version end it at once, as does the first
 * argument that is not understood, so the earliest of these decides the result. The program's own
 * reader option and the known Qt options are stepped over together with their values. The two name
 * tables decide whether a Qt option takes the next argument as its value. Arguments are only read,
 * so the caller can still give the full list to Qt.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corvane {
namespace {

// The options every Qt program reads (QGuiApplication, QApplication and
// the X11 platform), as "-name value" or "-name=value", with one dash or two.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry",
    "style", "stylesheet", "qmljsdebugger", "fontengine", "name"};
// These take no value, so the argument after one is read as an option of its own.
constexpr std::array<std::string_view, 5> kQtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

template <size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Options gathered before a refusal or a help request stay in the result, so callers must look at
// the action first.
CommandLine readCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // Index 0 is the program's name. An empty list skips the loop and yields OpenWindow.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        }
        if (argument == "-v" || argument == "--version") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        }
        // The view points into the vector's element, not into a copy, so it stays valid when i
        // moves on to a value below.
        std::string_view name(argument);
        // Refuses an empty argument, a lone "-" and bare words. "--" passes here, but its name
        // becomes empty and is refused at the end.
        if (name.size() < 2 || name[0] != '-') {
            line.action = CommandLine::Action::Refuse;
            line.refused = argument;
            return line;
        }
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        // Only the first '=' separates: "-style=a=b" gives the name "style" and the value "a=b".
        const size_t equals = name.find('=');
        std::string value;
        bool hasValue = equals != std::string_view::npos;
        if (hasValue) {
            // The value must be copied out before name is cut, as both come from the same view.
            value = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        if (name == "reader") {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    line.action = CommandLine::Action::Refuse;
                    line.refused = argument;
                    return line;
                }
                // The next argument is taken whatever it looks like: "--reader -h" selects "-h"
                // and shows no help.
                value = arguments[++i];
            }
            // A repeated option overwrites the earlier one. "--reader=" sets an empty string,
            // which still counts as given.
            line.reader = value;
            continue;
        }
        if (among(kQtOptionsWithValue, name)) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    line.action = CommandLine::Action::Refuse;
                    line.refused = argument;
                    return line;
                }
                value = arguments[++i];
            }
            if (name == "platform") line.qtPlatform = value;
            if (name == "display") line.qtDisplay = value;
            continue;
        }
        // A flag written with a value, such as "-sync=1", is refused.
        if (!hasValue && among(kQtFlags, name)) continue;
        line.action = CommandLine::Action::Refuse;
        line.refused = argument;
        return line;
    }
    return line;
}

std::string usageText(const std::string& program)
{
    return "usage: " + program + " [-h | --help] [-v | --version] [--reader SEL] [Qt options]\n"
           "\n"
           "Opens the window that configures the RFID card reader: the output formats\n"
           "of ID (LF) and IC (HF) card numbers, the prefix and the working frequency.\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "  -v, --version  show the program's version and exit\n"
           "  --reader SEL   configure this reader when several are attached: its\n"
           "                 position in corvanectl list, node (/dev/hidraw3), sysfs\n"
           "                 path or serial number. Without it, several attached\n"
           "                 readers are offered in a dialog at start.\n"
           "\n"
           "Qt's own options are accepted, among them -platform NAME, -display DISPLAY\n"
           "(X11), -style STYLE and -reverse.\n";
}

std::string versionText()
{
    return "corvane " CORVANE_VERSION " (file version 2021.11.8.3)\n";
}

}  // namespace corvane
