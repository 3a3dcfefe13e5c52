#include "provision/ledger_session.h"

#include <unistd.h>

#include <climits>

namespace provision {

namespace {

// The default station name: this machine's.
std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "station";
    return name;
}

}  // namespace

Failure openSession(const LedgerOptions& options, const std::string& profileName, const Settings& profile,
                    std::ostream& err, ReconnectNotice notice, OpenedSession& opened)
{
    if (options.locator.empty()) return {};
    if (Failure fault = openLedger(options.locator, opened.ledger, err)) return fault;
    const std::string station = options.station.empty() ? hostName() : options.station;
    // Before the rows it left are taken as interrupted: under a name
    // another station runs with, they are that station's readers in hand.
    if (ledger::Status taken = opened.ledger->claimStation(station))
        return {Problem::BadInput, "--station: " + taken->message +
                                       (options.station.empty() ? " (the default name, this host's)" : "") +
                                       "; give each station on one ledger a name of its own with --station"};
    opened.session.reset(new LedgerSession{*opened.ledger, station, profileName, profileHash(profile), options.once,
                                           options.assetStart});
    opened.session->reconnect.patience = options.reconnectWait;
    opened.session->reconnect.notice = std::move(notice);
    opened.ledger->setReconnect(opened.session->reconnect);
    return reportInterrupted(*opened.session, err);
}

}  // namespace provision
