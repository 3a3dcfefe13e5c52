#include "provision/recorded_apply.h"

#include <unistd.h>

#include <climits>

#include "asset_number.h"
#include "provision/apply.h"
#include "sha256.h"
#include "provision/text.h"

namespace provision {

namespace {

using reader::Reader;

// The default station name: this machine's.
std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "station";
    return name;
}

Failure lostLedger(LedgerSession& session, const std::string& what, const ledger::Error& error)
{
    session.lost = true;
    return {Problem::LedgerLost, what + ": the ledger stopped taking rows: " + error.message};
}

// Writes the data block and reads it back; a Failure when they differ.
Failure writeVerifiedBlock(Steps& steps, const Reader::DataBlock& block)
{
    if (Failure failure = steps.write("writing the data block", &Reader::writeData, block)) return failure;
    Reader::DataBlock held{};
    if (Failure failure = steps.read("reading the data block", held, &Reader::readData)) return failure;
    if (held != block) return {Problem::Refused, steps.node() + ": the data block read back differs"};
    return {};
}

// The asset number a reader gets, and the one the ledger last recorded
// for it.
struct Numbering {
    int64_t number = 0;
    std::optional<int64_t> replaced;
};

// The requests of one reader, once its row is started. The row holds the
// asset number once the data block holding it is read back.
ReaderOutcome configure(Steps& steps, const Settings& change, bool verify, const StopCheck& stop,
                        const std::optional<Numbering>& numbering, ledger::Completion& completion)
{
    ReaderOutcome outcome;
    std::vector<uint8_t> version;
    if ((outcome.failure = steps.read("reading the version", version, &Reader::version))) return outcome;
    completion.firmware = versionText(version);
    Settings readBack;
    outcome.failure = applySettings(steps, change, verify, stop, &readBack, numbering ? "the data block" : "");
    if (!readBack.empty()) completion.settings = toJson(readBack).dump();
    if (outcome.failure) return outcome;
    if (numbering && (outcome.failure = writeVerifiedBlock(steps, ledger::assetBlockOf(numbering->number))))
        return outcome;
    outcome.result = configuredResult(change, verify);
    outcome.text = configuredText(change, verify);
    if (numbering) {
        completion.assetNumber = numbering->number;
        outcome.result["asset_number"] = numbering->number;
        outcome.text += ", asset number " + std::to_string(numbering->number);
        if (numbering->replaced) {
            outcome.result["replaced_asset_number"] = *numbering->replaced;
            outcome.text += ", replacing " + std::to_string(*numbering->replaced);
        }
    }
    outcome.text += "\n";
    return outcome;
}

}  // namespace

Failure openLedger(const std::string& locator, std::unique_ptr<ledger::Ledger>& opened, std::ostream& err)
{
    const auto tell = [&err](const std::string& text) { err << "corvanectl: " << printable(text) << '\n' << std::flush; };
    auto ledger = ledger::Ledger::open(locator, ledger::Access::Write, std::chrono::system_clock::now, ledger::kLockWait,
                                       tell);
    if (!ledger) return {Problem::BadInput, "--ledger: " + ledger.error().message};
    opened = std::move(ledger.value());
    return {};
}

std::string profileHash(const Settings& profile) { return ledger::sha256Hex(toJson(profile).dump()); }

Failure reportInterrupted(LedgerSession& session, std::ostream& err)
{
    const auto left = session.ledger.takeInterrupted(session.station);
    if (!left) return {Problem::BadInput, "--ledger: " + left.error().message};
    for (const ledger::Row& row : left.value())
        err << "corvanectl: ledger: serial " << printable(row.attempt.serial.empty() ? "-" : row.attempt.serial)
            << " (usb " << printable(row.attempt.usbPath) << "), started " << row.startedAt << " by station "
            << printable(row.station) << ", was interrupted: its configuration is unknown\n";
    return {};
}

Failure openSession(const LedgerRequest& request, const Settings& profile, std::ostream& err,
                    LedgerNotice reconnectNotice, OpenedSession& opened)
{
    if (request.locator.empty()) return {};
    if (Failure failure = openLedger(request.locator, opened.ledger, err)) return failure;
    const std::string station = request.station.empty() ? hostName() : request.station;
    // Before the rows it left are taken as interrupted: under a name
    // another station runs with, they are that station's readers in hand.
    if (ledger::Status taken = opened.ledger->claimStation(station))
        return {Problem::BadInput, "--station: " + taken->message +
                                       (request.station.empty() ? " (the default name, this host's)" : "") +
                                       "; give each station on one ledger a name of its own with --station"};
    opened.session.reset(new LedgerSession{*opened.ledger, station, request.profileName, profileHash(profile),
                                           request.once, request.assetStart});
    opened.session->reconnect.patience = request.reconnectWait;
    opened.session->reconnect.notice = std::move(reconnectNotice);
    opened.ledger->setReconnect(opened.session->reconnect);
    return reportInterrupted(*opened.session, err);
}

namespace {

// --once: whether the ledger holds the reader as configured with this
// profile, in which case a skipped row is written and the outcome says so.
std::optional<ReaderOutcome> alreadyProvisioned(LedgerSession& session, Steps& steps, const ledger::Attempt& attempt)
{
    if (!session.once || attempt.serial.empty()) return std::nullopt;
    ReaderOutcome outcome;
    const auto held = session.ledger.holdsConfigured(attempt.serial, attempt.profileSha256);
    if (!held) {
        outcome.failure = lostLedger(session, steps.node() + ": not configured", held.error());
        return outcome;
    }
    if (!*held) return std::nullopt;
    if (ledger::Status failed =
            session.ledger.recordSkipped(session.station, attempt, {ledger::Outcome::AlreadyProvisioned}))
        outcome.failure = lostLedger(session, steps.node() + ": left alone", *failed);
    outcome.result = {{"already_provisioned", true}};
    outcome.text = "already provisioned\n";
    return outcome;
}

// The asset number the reader gets, taken before its row is started: when
// none is left (or the ledger fails), no row says a reader was begun on.
Failure takeNumber(LedgerSession& session, Steps& steps, const ledger::Attempt& attempt,
                   std::optional<Numbering>& numbering)
{
    if (!session.assetStart) return {};
    const auto number = session.ledger.takeAssetNumber(*session.assetStart);
    if (!number) {
        session.lost = true;
        return {Problem::LedgerLost, steps.node() + ": not configured, no row written: " + number.error().message};
    }
    numbering = Numbering{*number, std::nullopt};
    // A reader without a serial has no history to look in.
    if (attempt.serial.empty()) return {};
    const auto held = session.ledger.assetNumberOf(attempt.serial);
    if (!held) return lostLedger(session, steps.node() + ": not configured", held.error());
    numbering->replaced = *held;
    return {};
}

// The row's completion for an outcome: what failed, in the ledger's words.
void recordFailure(const Failure& failure, ledger::Completion& completion)
{
    if (!failure) return;
    completion.outcome =
        failure.problem == Problem::Interrupted ? ledger::Outcome::Interrupted : ledger::Outcome::Failed;
    completion.error = failure.message;
    completion.exitStatus = statusNumber(failure.problem);
    completion.problem = problemWord(failure.problem);
}

}  // namespace

ReaderJob recordedSettingsJob(Settings change, bool verify, StopCheck stop, LedgerSession& session)
{
    return [change = std::move(change), verify, stop = std::move(stop), &session](Steps& steps) {
        ReaderOutcome outcome;
        const ReaderInfo& reader = steps.reader().info();
        if (session.lost) {
            outcome.failure = {Problem::LedgerLost, steps.node() + ": not configured: the ledger stopped taking rows"};
            return outcome;
        }
        const ledger::Attempt attempt{reader.serial.value_or(""), reader.usbPath, session.profileName,
                                      session.profileSha256};
        if (auto skipped = alreadyProvisioned(session, steps, attempt)) return std::move(*skipped);
        std::optional<Numbering> numbering;
        if ((outcome.failure = takeNumber(session, steps, attempt, numbering))) return outcome;

        // The row is on record before the first request reaches the reader.
        const auto row = session.ledger.start(session.station, attempt);
        if (!row) {
            outcome.failure = lostLedger(session, steps.node() + ": not configured", row.error());
            return outcome;
        }
        ledger::Completion completion;
        outcome = configure(steps, change, verify, stop, numbering, completion);
        // No serial, no history: it may have been configured before.
        if (session.once && attempt.serial.empty() && !outcome.failure) {
            outcome.result["recognised"] = false;
            outcome.text.insert(outcome.text.size() - 1,
                                "; it has no serial, so --once cannot tell whether it was configured before");
        }
        recordFailure(outcome.failure, completion);
        if (ledger::Status failed = session.ledger.finish(*row, completion)) {
            const std::string done = outcome.failure ? "failed" : "configured";
            outcome.failure =
                lostLedger(session, steps.node() + ": " + done + ", but its row stays \"started\"", *failed);
        }
        return outcome;
    };
}

ReaderJob applyJob(Settings change, ApplyOptions options)
{
    if (options.ledger)
        return recordedSettingsJob(std::move(change), options.verify, std::move(options.stop), *options.ledger);
    return writeSettingsJob(std::move(change), options.verify, std::move(options.stop));
}

}  // namespace provision
