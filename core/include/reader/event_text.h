// The core's events as readable lines (UTF-8, no line end), for a program's
// verbose output; the reader library renders its own trace instead.
#pragma once

#include <string>
#include <vector>

#include "reader/observer.h"

namespace reader {

// "interface 3", "/sys/...: ffff:0035 release 0100", "opened /sys/...", ...;
// none for events not worth a line.
std::vector<std::string> eventLines(const SearchEvent& event);
// "sent 33 bytes: 01 a5 ...", "waiting 200 ms", "fetch failed (error 5)".
std::string eventText(const TransferEvent& event);

}  // namespace reader
