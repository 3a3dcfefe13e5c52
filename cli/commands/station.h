// apply --watch, the provisioning station: configure every reader as it is
// plugged in.
#pragma once

#include <functional>

#include "command.h"
#include "provision/steps.h"
#include "provision/recorded_apply.h"
#include "exit_status.h"

namespace corvanectl {

struct StationSummary {
    int configured = 0;
    int failed = 0;
    ExitStatus firstFailure = ExitStatus::Success;  // the exit status of the station
};

// How many readers the station configures at once; more wait their turn.
inline constexpr size_t kReadersInFlight = 16;

// Said after the first reader the station cannot open, behind its node.
inline constexpr const char* kInaccessibleHint =
    "cannot be opened: `corvanectl doctor` tells why and what to do; the station goes on";

// Said at the start where no reader plugged in can be heard of.
inline constexpr const char* kNoHotplugWarning =
    "no udevd runs here, and the udev monitor hears of readers plugged in only through it: the station "
    "will see none (start udevd, or rehearse under reader-sim)";

// Waits on the core's hotplug watch and runs the job on each reader that
// arrives, once, printing one line (or JSON line) per reader as it is
// done, until the stop descriptor of the streams becomes readable; then
// waits for the readers in hand and prints the advice for readers it could
// not open, once, and the summary. Readers that arrive together are
// configured together (up to kReadersInFlight at once); on a terminal each
// reader in hand has a live line. The readers attached when it starts are
// named and left alone, or with includeAttached configured first. Each
// line starts with a time stamp (in JSON a "time" key). The streams'
// watching callback, when given, is called once the watch listens.
// With a session, its ledger's reconnections are said on standard error,
// and a ledger that stopped taking rows ends the station with exit
// status 5.
StationSummary runStation(Context& context, const ReaderJob& job, bool includeAttached,
                          LedgerSession* session = nullptr);

// Whether readers plugged in can be heard of on the watch's descriptor:
// udevd runs (it passes the kernel's events on to udev monitors), or the
// descriptor is no netlink socket (a test bed's, as under reader-sim,
// delivers them itself).
bool hotplugEventsCanArrive(int watchDescriptor, bool udevdRuns);

}  // namespace corvanectl
