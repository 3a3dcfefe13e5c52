#include "options/blank_values.h"
#include "exit_status.h"

#include <algorithm>

namespace corvanectl {

namespace {

// The options whose value names something, and what it names; an option
// added to a command that names something belongs here.
struct NamingOption {
    std::string_view option;  // as CLI11 names it: "--ledger", or a positional's name
    std::string_view names;
};
constexpr NamingOption kNamingOptions[] = {
    {"--reader", "reader"},   {"--ledger", "ledger"},
    {"--station", "station"}, {"file", "profile"},
    {"--serial", "serial"},   {"--outcome", "outcome"},
    {"--since", "time"},      {"--layout", "keyboard layout"},
    {"--variant", "layout variant"}, {"--record", "recording file"},
};

std::optional<std::string> blankIn(const CLI::App& command, const std::string& commandName)
{
    for (const CLI::Option* option : command.get_options()) {
        const std::string name = option->get_name();
        const auto naming = std::find_if(std::begin(kNamingOptions), std::end(kNamingOptions),
                                         [&](const NamingOption& known) { return known.option == name; });
        if (naming == std::end(kNamingOptions) || option->count() == 0) continue;
        for (const std::string& value : option->results()) {
            if (!isBlank(value)) continue;
            // A positional is shown by its command: "apply: ...".
            const std::string shown = option->nonpositional() ? name : commandName;
            return shown + ": " + (value.empty() ? "an empty" : "a blank") + " text names no " +
                   std::string(naming->names);
        }
    }
    for (const CLI::App* sub : command.get_subcommands()) {
        const std::string subName = commandName.empty() ? sub->get_name() : commandName + " " + sub->get_name();
        if (auto message = blankIn(*sub, subName)) return message;
    }
    return std::nullopt;
}

}  // namespace

bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::optional<std::string> blankName(const CLI::App& line) { return blankIn(line, ""); }

}  // namespace corvanectl
