/*
 * Composes the messages for a line with an unknown command or a missing one. unknownCommand works
 * on the raw arguments, finding the first word itself and ranking the known names by edit
 * distance, whereas missingSubcommand reads the parsed flags and so needs a line that CLI11 has
 * already parsed. Both return nullopt when they have nothing to object to.
 */
#include "options/usage_errors.h"
#include "exit_status.h"

#include <algorithm>
#include <numeric>

namespace corvanectl {

namespace {

// Given a filter, get_subcommands goes through all declared commands; without one it returns only
// those that were parsed.
const std::function<bool(CLI::App*)> kEvery = [](CLI::App*) { return true; };

// Optimal string alignment distance, without regard to ASCII case.
size_t distance(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // d[i][j] is the distance between the first i characters of a and the first j of b. The first
    // column and row are the cost of deleting or inserting everything.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit instead of two: for "sohw" and "show", d[3][3]
            // becomes d[1][1] + 1 = 1. The bounds on i and j keep the look back by two inside the
            // table.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

std::vector<std::string> namesOf(const std::vector<CLI::App*>& commands)
{
    std::vector<std::string> names;
    for (const CLI::App* command : commands) names.push_back(command->get_name());
    return names;
}

bool takesValue(std::string_view option, CLI::App& line)
{
    const std::string name(option);
    // Only options declared on this app itself are searched, and an unknown one counts as taking
    // no value. An option whose value may be left out has a minimum of 0, so the word after it is
    // not skipped.
    for (const CLI::Option* candidate : line.get_options())
        if (candidate->check_name(name)) return candidate->get_items_expected_min() > 0;
    return false;
}

// The first word of the line that is neither an option nor an option's
// value; empty when there is none.
std::string firstWord(int argc, const char* const* argv, CLI::App& line)
{
    // Starts at 1 because argv[0] is the program.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" the next argument is a word even if it begins with a dash.
        if (arg == "--") return i + 1 < argc ? argv[i + 1] : "";
        if (!arg.starts_with("-") || arg == "-") return std::string(arg);
        // In "--reader x show" the x is skipped and "show" is found; "--reader=x" carries its
        // value already, so nothing more is skipped.
        if (arg.find('=') == std::string_view::npos && takesValue(arg, line)) ++i;
    }
    return {};
}

}  // namespace

std::vector<std::string> closestFirst(std::string_view typed, std::vector<std::string> names)
{
    // The sort is stable so that names at equal distance stay in the order they came in.
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return distance(typed, a) < distance(typed, b);
    });
    return names;
}

std::optional<std::string> unknownCommand(int argc, const char* const* argv, CLI::App& line)
{
    const std::string word = firstWord(argc, argv, line);
    const std::vector<CLI::App*> commands = line.get_subcommands(kEvery);
    // check_name applies CLI11's own matching, so a word the parser would take as a command is not
    // reported here.
    if (word.empty() || std::any_of(commands.begin(), commands.end(),
                                    [&](const CLI::App* command) { return command->check_name(word); }))
        return std::nullopt;
    return "unknown command '" + word + "'; the commands, the closest first: " +
           joined(closestFirst(word, namesOf(commands)));
}

std::optional<std::string> missingSubcommand(CLI::App& line)
{
    const std::vector<CLI::App*> commands = line.get_subcommands(kEvery);
    // This comes first: with no command parsed at all, the loop below would find nothing to
    // report.
    if (std::none_of(commands.begin(), commands.end(), [](const CLI::App* command) { return command->parsed(); }))
        return "which command? one of: " + joined(namesOf(commands));
    for (CLI::App* command : commands) {
        const std::vector<CLI::App*> own = command->get_subcommands(kEvery);
        // A command that was not given, or that has no commands of its own, lacks nothing.
        if (!command->parsed() || own.empty()) continue;
        if (std::none_of(own.begin(), own.end(), [](const CLI::App* sub) { return sub->parsed(); }))
            return command->get_name() + " needs one of its commands: " + joined(namesOf(own));
    }
    return std::nullopt;
}

}  // namespace corvanectl
