/*
 * Declares the ledger options on the apply command and later turns their values into an open
 * session. The parser fills LedgerOptions through references kept by addLedgerOptions, so that
 * object must outlive the parsing. openSession then packs the values into a LedgerRequest and
 * hands it to the provisioning library with a notice that writes to the error stream.
 */
#include "options/ledger_options.h"

#include <cmath>

#include "asset_number.h"
#include "options/number_options.h"
#include "exit_status.h"

namespace corvanectl {

namespace {

// A day: a station left waiting longer has lost its server for good.
constexpr int64_t kLongestReconnectWait = 86400;

}  // namespace

void addLedgerOptions(CLI::App& apply, LedgerOptions& options)
{
    // The options below name this one in needs, so giving one of them without --ledger is a usage
    // error.
    auto* ledger = apply.add_option("--ledger", options.locator,
                                    "record each reader in this ledger: an SQLite file or a postgresql:// string");
    apply.add_option("--station", options.station, "the station's name in the ledger (default: the host name)")
        ->needs(ledger);
    apply.add_flag("--once", options.once, "leave readers the ledger holds as configured with this profile")
        ->needs(ledger);
    // assetStart stays empty unless the option is given, which keeps "not asked for" apart from a
    // start of 0.
    apply.add_option("--asset-number", options.assetStart,
                     "write the ledger's next asset number, at least this, into each reader's data block")
        ->check(wholeNumberIn("--asset-number", 0, ledger::kLargestAssetNumber))
        ->needs(ledger);
    apply.add_option_function<double>(
             "--reconnect-wait",
             [&options](double seconds) {
                 // Seconds may be fractions and are rounded to whole milliseconds: 1.5 becomes
                 // 1500, and 0.0004 becomes 0. The check below runs before this and bounds the
                 // value, so the conversion cannot overflow.
                 options.reconnectWait = std::chrono::milliseconds(std::llround(seconds * 1000));
             },
             "with a PostgreSQL ledger: how long to try to get a lost connection back before the "
             "station stops (default: 60 seconds)")
        ->type_name("SECONDS")
        ->check(secondsUpTo("--reconnect-wait", kLongestReconnectWait))
        ->needs(ledger);
}

Failure openSession(const LedgerOptions& options, const std::string& profilePath, const Settings& profile,
                    Streams& io, OpenedSession& opened)
{
    // A profile path of "-" is recorded as "standard input".
    const LedgerRequest request{options.locator, options.station,
                                profilePath == "-" ? "standard input" : profilePath,
                                options.once, options.assetStart, options.reconnectWait};
    // Said on err, as the ledger connects again, above --all's live display
    // when it shows; the station says it on its own lines.
    const auto notice = [&io](const std::string& text) {
        // Both lambdas hold io by reference, so the streams must live as long as anything that may
        // still call the notice. io.aside is tested at each call because it is set only while a
        // live display runs.
        const auto say = [&] { io.err << "corvanectl: ledger: " << text << '\n' << std::flush; };
        if (io.aside)
            io.aside(say);
        else
            say();
    };
    return provision::openSession(request, profile, io.err, notice, opened);
}

}  // namespace corvanectl
