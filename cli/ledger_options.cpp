#include "ledger_options.h"

#include <unistd.h>

#include <climits>

#include "asset_number.h"

namespace corvanectl {

namespace {

// The default station name: this machine's.
std::string hostName()
{
    // The zeroed last byte is never offered to gethostname, so the name stays terminated even when
    // cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "station";
    return name;
}

}  // namespace

void addLedgerOptions(CLI::App& apply, LedgerOptions& options)
{
    // Kept so that the options below can require it: CLI11 rejects them when --ledger is not
    // given.
    auto* ledger = apply.add_option("--ledger", options.locator,
                                    "record each reader in this ledger: an SQLite file or a postgresql:// string");
    apply.add_option("--station", options.station, "the station's name in the ledger (default: the host name)")
        ->needs(ledger);
    apply.add_flag("--once", options.once, "leave readers the ledger holds as configured with this profile")
        ->needs(ledger);
    apply.add_option("--asset-number", options.assetStart,
                     "write the ledger's next asset number, at least this, into each reader's data block")
        ->check(CLI::Range(int64_t(0), ledger::kLargestAssetNumber))
        ->needs(ledger);
}

Fault openSession(const LedgerOptions& options, const std::string& profilePath, const Settings& profile,
                  std::ostream& err, OpenedSession& opened)
{
    if (options.locator.empty()) return {};
    if (Fault fault = openLedger(options.locator, opened.ledger, err)) return fault;
    const std::string station = options.station.empty() ? hostName() : options.station;
    // Before the rows it left are taken as interrupted: under a name
    // another station runs with, they are that station's readers in hand.
    if (ledger::Status taken = opened.ledger->claimStation(station))
        return {ExitStatus::BadInput, "--station: " + taken->message +
                                          (options.station.empty() ? " (the default name, this host's)" : "") +
                                          "; give each station on one ledger a name of its own with --station"};
    opened.session.reset(new LedgerSession{*opened.ledger, station, profilePath == "-" ? "standard input" : profilePath,
                                           profileHash(profile), options.once, options.assetStart});
    return reportInterrupted(*opened.session, err);
}

}  // namespace corvanectl
