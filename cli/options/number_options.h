// The checks of number options, in this program's words: a text that is
// no number, or a number out of the option's range, is refused while the
// line is read, before anything is sent ("--count must be at least 1,
// not 0"). Each check throws InputError with that sentence.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include "exit_status.h"

namespace corvanectl {

// A whole number from lowest to highest.
CLI::Validator wholeNumberIn(std::string option, int64_t lowest, int64_t highest);

// A number of seconds, a fraction allowed, from 0 to highest.
CLI::Validator secondsUpTo(std::string option, int64_t highest);

}  // namespace corvanectl
