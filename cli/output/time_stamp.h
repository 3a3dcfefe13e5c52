// When a station line happened, as it is written: UTC, to the millisecond,
// in ISO 8601 ("2026-12-16T16:40:12.345Z"), so logs of stations in other
// time zones sort and compare as they are.
#pragma once

#include <chrono>
#include <string>
#include "exit_status.h"

namespace corvanectl {

using WallClock = std::chrono::system_clock;

std::string timeStamp(WallClock::time_point when);

}  // namespace corvanectl
