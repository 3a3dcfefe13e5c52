// Times as the ledger writes them: UTC, ISO 8601, milliseconds.
#pragma once

#include <chrono>
#include <string>

namespace ledger {

// e.g. "2026-12-16T16:04:09.123Z"
std::string utcText(std::chrono::system_clock::time_point time);

}  // namespace ledger
