// corvane_apply_json: the options object read as corvanectl reads apply's
// options, then corvanectl's apply job (with its ledger row when a ledger
// is named) on the open reader.
#include <limits>

#include "asset_number.h"
#include "boundary.h"
#include "provision/apply.h"
#include "provision/recorded_apply.h"
#include "provision/report.h"
#include "provision/text.h"

using corvane::fail;
using corvane::guarded;
using corvane::handOut;
using provision::Failure;
using provision::Problem;

namespace {

// What the options object asks for.
struct Requested {
    // These defaults stand when the options are NULL or leave a key out.
    bool verify = true;
    // The profile name is needed without a ledger too: the messages about the profile begin with
    // it.
    provision::LedgerRequest ledger{.profileName = "profile"};
};

// The key may be the caller's own text, so it goes through printable() before it enters the
// message.
Failure badOption(const std::string& key, const std::string& what)
{
    return {Problem::BadInput, "options: \"" + provision::printable(key) + "\" " + what};
}

// A text that names something: none of it blank, as corvanectl takes names.
Failure readName(const std::string& key, const nlohmann::json& value, const char* names, std::string& into)
{
    // For a value of " " under "ledger" the message ends "is a blank text: it names no ledger".
    if (!value.is_string()) return badOption(key, "takes a text");
    into = value.get<std::string>();
    // An empty text has no such character either, so this one test catches both cases.
    if (into.find_first_not_of(" \t\n\v\f\r") == std::string::npos)
        return badOption(key, std::string(into.empty() ? "is an empty" : "is a blank") + " text: it names no " + names);
    return {};
}

Failure readFlag(const std::string& key, const nlohmann::json& value, bool& into)
{
    if (!value.is_boolean()) return badOption(key, "takes true or false");
    into = value.get<bool>();
    return {};
}

// A float is refused even when whole, such as 5.0. The parser keeps integers from 0 up as unsigned
// and negative ones as signed, and is_number_integer() is true for both.
Failure readAssetNumber(const nlohmann::json& value, std::optional<int64_t>& into)
{
    const bool whole = value.is_number_integer() || value.is_number_unsigned();
    // The unsigned test compares in 64 bits without a sign, so a number too large for int64_t
    // cannot pass as a small one.
    if (!whole || (value.is_number_integer() && value.get<int64_t>() < 0) ||
        (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(ledger::kLargestAssetNumber)))
        return badOption("asset_number", "takes a whole number from 0 to " + std::to_string(ledger::kLargestAssetNumber));
    into = value.get<int64_t>();
    return {};
}

// Each key has its own reader and target field; a key not matched here is a failure, so a misspelt
// option stops the call.
Failure readOption(const std::string& key, const nlohmann::json& value, Requested& options)
{
    if (key == "verify") return readFlag(key, value, options.verify);
    if (key == "once") return readFlag(key, value, options.ledger.once);
    if (key == "ledger") return readName(key, value, "ledger", options.ledger.locator);
    if (key == "station") return readName(key, value, "station", options.ledger.station);
    if (key == "profile_name") return readName(key, value, "profile", options.ledger.profileName);
    if (key == "asset_number") return readAssetNumber(value, options.ledger.assetStart);
    return badOption(key, "is no option (verify, ledger, station, once, asset_number, profile_name)");
}

// NULL: the defaults. Otherwise a JSON object of the keys above.
Failure readOptions(const char* text, Requested& options)
{
    if (!text) return {};
    // With exceptions off, malformed text gives a discarded value, which is no object and fails
    // the next test as an array would.
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (!object.is_object()) return {Problem::BadInput, "options: not a JSON object"};
    for (const auto& [key, value] : object.items())
        if (Failure failure = readOption(key, value, options)) return failure;
    // Checked after the loop, so the order of the keys does not matter. readName() refuses blank
    // names, so an empty locator means no ledger was given. Presence counts, not value: "once":
    // false alone fails too.
    if (options.ledger.locator.empty())
        for (const char* needsLedger : {"station", "once", "asset_number"})
            if (object.contains(needsLedger)) return badOption(needsLedger, "needs \"ledger\"");
    return {};
}

}  // namespace

extern "C" {

int corvane_apply_json(corvane_reader* reader, const char* profile, const char* options, char** report)
{
    // Tested before the reader's context is taken, as that needs a valid reader.
    if (!reader || !profile || !report) return CORVANE_E_BAD_INPUT;
    corvane_context* ctx = &reader->context;
    return guarded(ctx, [&] {
        Requested chosen;
        if (Failure failure = readOptions(options, chosen)) return fail(ctx, failure);
        provision::Settings change = provision::settingsFromProfile(profile, chosen.ledger.profileName);
        // A profile without settings ends here, before any ledger is opened.
        if (change.empty()) return fail(ctx, {Problem::BadInput, chosen.ledger.profileName + ": the profile holds no setting"});
        // The ledger is open before the reader is written to: one that
        // cannot be used leaves it untouched.
        provision::OpenedSession ledger;
        const auto notice = [ctx](const std::string& text) { ctx->log << "ledger: " << text << '\n'; };
        if (Failure failure = provision::openSession(chosen.ledger, change, ctx->log, notice, ledger))
            return fail(ctx, failure);
        // May be null, as the test after the job allows for. `ledger` keeps ownership and must
        // outlive the job, which holds this bare pointer.
        provision::LedgerSession* session = ledger.session.get();
        // openSession() has read the settings by now, so they can be moved. The job gets a
        // function that polls the interrupt flag, which corvane_interrupt() sets from outside.
        const provision::ReaderJob job = provision::applyJob(
            std::move(change), {chosen.verify, [reader] { return reader->interrupt.load(); }, session});
        provision::Steps steps(*reader->reader, reader->notice);
        const provision::ReaderOutcome outcome = job(steps);
        // Cleared after the job, not before it: a request made earlier must still stop this apply.
        // The early returns above leave the flag set for the next one.
        reader->interrupt = false;
        const std::string text = provision::jsonText(provision::outcomeJson(reader->reader->info(), outcome), 2) + "\n";
        // The report goes out before the outcome is turned into a status, so a failed apply still
        // delivers it.
        if (const int status = handOut(ctx, text, report)) return status;
        // The reader's own failure comes first: a lost ledger gives CORVANE_E_LEDGER_LOST only
        // when the apply itself succeeded.
        if (session && session->lost && !outcome.failure)
            return fail(ctx, {Problem::LedgerLost, "the ledger stopped taking rows"});
        return outcome.failure ? fail(ctx, outcome.failure) : CORVANE_OK;
    });
}

}  // extern "C"
