// Values that name nothing: an option that names a ledger, a reader, a
// station or a file, given an empty or blank text (an unset variable in a
// script), would otherwise be taken as not given at all: no ledger, every
// station.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>
#include "exit_status.h"

namespace corvanectl {

// Whether the text is empty or white space only.
bool isBlank(std::string_view text);

// The message for the first option of the parsed line that names something
// and was given an empty or blank value; none when there is no such option.
std::optional<std::string> blankName(const CLI::App& line);

}  // namespace corvanectl
