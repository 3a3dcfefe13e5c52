// apply --watch, the provisioning station: configure every reader as it is
// plugged in.
#pragma once

#include <functional>

#include "command.h"
#include "operations.h"

namespace corvanectl {

struct StationSummary {
    int configured = 0;
    int failed = 0;
    ExitStatus firstFailure = ExitStatus::Success;  // the exit status of the station
};

// Waits on the core's hotplug watch and runs the job on each reader that
// arrives, once, printing one line (or JSON line) per reader, until the
// stop descriptor of the streams becomes readable; then prints the advice
// for readers it could not open, once, and the summary. The readers
// attached when it starts are named and left alone, or with
// includeAttached configured first. Each line starts with a time stamp
// (in JSON a "time" key). The streams' watching callback, when given, is
// called once the watch listens.
// stopped, when given, is asked after each reader: true ends the station
// with exit status 5 (the ledger stopped taking rows).
StationSummary runStation(Context& context, const ReaderJob& job, bool includeAttached,
                          const std::function<bool()>& stopped = {});

}  // namespace corvanectl
