// What corvanectl says when the command line names no command it knows, or
// a command without one of its own commands: the commands there are, the
// closest to what was typed first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include "exit_status.h"

namespace corvanectl {

// The names ordered by how close each is to `typed` (edits, a swap of two
// neighbours counting as one), the closest first; equals keep their order.
std::vector<std::string> closestFirst(std::string_view typed, std::vector<std::string> names);

// The message for a first word that is no command, when the line has one.
std::optional<std::string> unknownCommand(int argc, const char* const* argv, CLI::App& line);

// The message for a line without a command, or with a command given
// without one of its own (data, raw); none when the line has neither fault.
std::optional<std::string> missingSubcommand(CLI::App& line);

}  // namespace corvanectl
