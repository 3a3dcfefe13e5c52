// The provisioning station: configure every reader as it is plugged in.
#pragma once

#include <ostream>

#include "frame_log.h"
#include "operations.h"

namespace corvanectl {

struct WatchSummary {
    int configured = 0;
    int failed = 0;
    ExitStatus firstFailure = ExitStatus::Success;  // the exit status of the station
};

// Waits on a udev monitor of the hidraw subsystem and runs the request on
// each reader that arrives, once, printing one line (or JSON line) per
// reader, until stopFd becomes readable; then prints the summary.
// ready, when given, is called once the monitor listens.
WatchSummary watchAndApply(reader::platform::HidPlatform& hid, const Request& request, bool json, std::ostream& out, std::ostream& err,
                           FrameLog* log, int stopFd, void (*ready)(void*) = nullptr,
                           void* readyContext = nullptr);

nlohmann::json outcomeJson(const ReaderInfo& reader, const ReaderOutcome& outcome);
std::string readerName(const ReaderInfo& reader);

}  // namespace corvanectl
