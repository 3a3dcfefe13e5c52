#include "postgres_storage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "asset_number.h"
#include "connection_text.h"
#include "schema.h"

namespace ledger {

namespace {

// An unreachable host would otherwise keep the station waiting for TCP's
// own timeout; the connection string may set its own.
constexpr const char* kConnectTimeoutSeconds = "10";


// What libpq says when the server asks for a password and it has none.
constexpr const char* kNoPassword = "fe_sendauth: no password supplied";

// Taken while the schema is read and migrated: two stations opening a new
// database at once create its tables once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7273846501)";

// The first key of the advisory locks that hold station names (the second
// is the name's stationKey).
constexpr int32_t kStationLockClass = 72738465;
// How long a station waits for its name to be let go.
constexpr const char* kStationClaimWait = "SET LOCAL lock_timeout = '2s'";
// The SQLSTATE of a lock wait that timed out.
constexpr std::string_view kLockNotAvailable = "55P03";

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Answer = std::unique_ptr<PGresult, ResultDeleter>;

Row rowFrom(const PGresult* result, int i)
{
    const auto text = [&](int column) { return std::string(PQgetvalue(result, i, column)); };
    const auto number = [&](int column) -> std::optional<int64_t> {
        if (PQgetisnull(result, i, column)) return std::nullopt;
        return std::stoll(text(column));
    };
    Row row;
    row.id = *number(0);
    row.station = text(1);
    row.startedAt = text(2);
    row.finishedAt = text(3);
    row.attempt = {text(4), text(5), text(6), text(7)};
    row.completion.outcome = outcomeNamed(text(8)).value_or(Outcome::Started);
    row.completion.firmware = text(9);
    row.completion.settings = text(10);
    row.completion.error = text(11);
    row.completion.exitStatus = int(number(12).value_or(0));
    row.durationMs = number(13);
    row.assetNumber = number(14);
    row.completion.problem = text(15);
    return row;
}

class PostgresStorage final : public Storage {
public:
    // shown_ is made from the member locator_, not from the parameter, which has been moved from
    // by then. This depends on locator_ being declared before shown_.
    PostgresStorage(PGconn* connection, std::string locator)
        : connection_(connection), locator_(std::move(locator)), shown_(masked(locator_))
    {
    }
    // The storage owns the connection from construction on, including one that failed to connect.
    ~PostgresStorage() override { PQfinish(connection_); }

    Status bringUpToDate(Access access);

    void setReconnect(Reconnect reconnect) override { reconnect_ = std::move(reconnect); }

    // Each operation once more on a connection made again when the server
    // dropped it. Started rows are not added again when their COMMIT was
    // sent and its answer lost: they may be in the database already, and a
    // second copy would stay "started" for ever.
    Result<std::vector<RowId>> insertStarted(const std::vector<StartedRow>& rows) override
    {
        return retried([&] { return insertStartedOnce(rows); }, [&] { return !committing_; });
    }
    Result<int64_t> allocateAssetNumber(int64_t start) override
    {
        // A number whose COMMIT was lost is at worst skipped, never repeated.
        return retried([&] { return allocateAssetNumberOnce(start); });
    }
    Status complete(const std::vector<CompletedRow>& rows) override
    {
        // Setting a row's end twice leaves it as once.
        return retried([&] { return completeOnce(rows); });
    }
    Result<bool> holdsConfigured(const std::string& serial, const std::string& profileSha256) override
    {
        return retried([&] { return holdsConfiguredOnce(serial, profileSha256); });
    }
    Result<std::vector<Row>> markInterrupted(const std::string& station) override
    {
        return retried([&] { return markInterruptedOnce(station); });
    }
    Result<std::vector<Row>> rows(const RowFilter& filter) override
    {
        return retried([&] { return rowsOnce(filter); });
    }

private:
    Result<std::vector<RowId>> insertStartedOnce(const std::vector<StartedRow>& rows)
    {
        committing_ = false;
        if (!command("BEGIN")) return lost("adding a row");
        std::vector<RowId> ids;
        for (const StartedRow& row : rows) {
            Answer answer = run("INSERT INTO provisioning (station, started_at, serial, usb_path, profile_name, "
                                "profile_sha256, outcome) VALUES ($1, $2, $3, $4, $5, $6, 'started') RETURNING id",
                                {row.station, row.startedAt, row.attempt.serial, row.attempt.usbPath,
                                 row.attempt.profileName, row.attempt.profileSha256});
            if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) return rollBack("adding a row");
            ids.push_back(RowId(std::stoll(PQgetvalue(answer.get(), 0, 0))));
        }
        // Left set when the COMMIT fails: retried() reads it.
        committing_ = true;
        if (!command("COMMIT")) return rollBack("adding a row");
        committing_ = false;
        return ids;
    }

    Result<int64_t> allocateAssetNumberOnce(int64_t start)
    {
        // The UPDATE locks the counter's row until COMMIT: a second station
        // waits and then reads the value this one left.
        if (!command("BEGIN")) return lost("taking an asset number");
        Answer taken = run("UPDATE asset_counter SET next_number = GREATEST(next_number, $1::bigint) + 1 "
                           "WHERE GREATEST(next_number, $1::bigint) <= $2::bigint RETURNING next_number - 1",
                           {std::to_string(start), std::to_string(kLargestAssetNumber)});
        if (PQresultStatus(taken.get()) == PGRES_TUPLES_OK && PQntuples(taken.get()) == 0) {
            command("ROLLBACK");
            return exhausted(shown_);
        }
        if (PQresultStatus(taken.get()) != PGRES_TUPLES_OK || PQntuples(taken.get()) != 1)
            return rollBack("taking an asset number");
        const int64_t number = std::stoll(PQgetvalue(taken.get(), 0, 0));
        if (!command("COMMIT")) return rollBack("taking an asset number");
        return number;
    }

    Status completeOnce(const std::vector<CompletedRow>& rows)
    {
        const auto orNull = [](const std::string& text) { return text.empty() ? std::optional<std::string>() : text; };
        if (!command("BEGIN")) return lost("completing a row");
        for (const CompletedRow& row : rows) {
            const Completion& completion = row.completion;
            Answer answer = run("UPDATE provisioning SET outcome = $1, finished_at = $2, duration_ms = $3, "
                                "firmware = $4, settings = $5, error = $6, exit_status = $7, asset_number = $8, "
                                "problem = $10 WHERE id = $9",
                                {nameOf(completion.outcome), row.finishedAt, std::to_string(row.durationMs),
                                 orNull(completion.firmware), orNull(completion.settings), orNull(completion.error),
                                 std::to_string(completion.exitStatus),
                                 completion.assetNumber ? std::optional(std::to_string(*completion.assetNumber))
                                                        : std::nullopt,
                                 std::to_string(row.row), orNull(completion.problem)});
            if (PQresultStatus(answer.get()) != PGRES_COMMAND_OK) return rollBack("completing a row");
        }
        if (!command("COMMIT")) return rollBack("completing a row");
        return std::nullopt;
    }

    Result<bool> holdsConfiguredOnce(const std::string& serial, const std::string& profileSha256)
    {
        Answer answer = run("SELECT outcome = 'configured' AND profile_sha256 = $2 FROM provisioning "
                            "WHERE serial = $1 AND outcome <> 'already provisioned' ORDER BY id DESC LIMIT 1",
                            {serial, profileSha256});
        if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) return lost("looking up a serial");
        return PQntuples(answer.get()) > 0 && PQgetvalue(answer.get(), 0, 0)[0] == 't';
    }

    // A session lock: the server lets it go when the connection ends,
    // however the station ends. It does so once the connection's backend
    // has ended, a moment after a station died; the claim waits that long.
    Status claimStation(const std::string& station) override
    {
        if (Status refused = claimStationOnce(station)) return refused;
        claimed_ = station;
        return std::nullopt;
    }

    Status claimStationOnce(const std::string& station)
    {
        if (!command("BEGIN") || !command(kStationClaimWait))
            return refuse("cannot take the station's name: " + reason());
        Answer answer = run("SELECT pg_advisory_lock($1::integer, $2::integer)",
                            {std::to_string(kStationLockClass), std::to_string(int32_t(uint32_t(stationKey(station))))});
        if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(answer.get(), PG_DIAG_SQLSTATE);
            if (state && std::string_view(state) == kLockNotAvailable)
                return refuse("station " + station + " is already running on this ledger");
            return refuse("cannot take the station's name: " + reason());
        }
        // A session lock outlives the transaction it was taken in.
        if (!command("COMMIT")) return refuse("cannot take the station's name: " + reason());
        return std::nullopt;
    }

    Result<std::vector<Row>> markInterruptedOnce(const std::string& station)
    {
        Answer answer = run(std::string("UPDATE provisioning SET outcome = 'interrupted' "
                                        "WHERE station = $1 AND outcome = 'started' RETURNING ") +
                                schema::rowColumns(schemaVersion_),
                            {station});
        if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) return lost("marking interrupted rows");
        std::vector<Row> rows;
        for (int i = 0; i < PQntuples(answer.get()); ++i) rows.push_back(rowFrom(answer.get(), i));
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
        return rows;
    }

    Result<std::vector<Row>> rowsOnce(const RowFilter& filter)
    {
        std::string where;
        std::vector<std::optional<std::string>> values;
        const auto add = [&](const char* column, const char* comparison, const std::string& value) {
            values.push_back(value);
            where += std::string(where.empty() ? " WHERE " : " AND ") + column + comparison + "$" +
                     std::to_string(values.size());
        };
        if (!filter.since.empty()) add("started_at", " >= ", filter.since);
        if (!filter.station.empty()) add("station", " = ", filter.station);
        if (!filter.serial.empty()) add("serial", " = ", filter.serial);
        if (filter.outcome) add("outcome", " = ", nameOf(*filter.outcome));
        Answer answer =
            run(std::string("SELECT ") + schema::rowColumns(schemaVersion_) + " FROM provisioning" + where + " ORDER BY id", values);
        if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) return lost("reading rows");
        std::vector<Row> rows;
        for (int i = 0; i < PQntuples(answer.get()); ++i) rows.push_back(rowFrom(answer.get(), i));
        return rows;
    }

    static bool failed(const Status& status) { return bool(status); }
    template <typename T>
    static bool failed(const Result<T>& result) { return !result; }

    // Runs the operation; when it failed because the connection is gone and
    // may be run again, connects again and runs it once more.
    template <typename Operation>
    auto retried(Operation operation, const std::function<bool()>& again = [] { return true; })
        -> decltype(operation())
    {
        auto outcome = operation();
        if (!failed(outcome) || PQstatus(connection_) != CONNECTION_BAD || !again()) return outcome;
        if (Status lost = connectAgain()) return *lost;
        return operation();
    }

    // Connects again with the same parameters, trying until the patience
    // has passed. Once it has passed in vain, the operations after try
    // once each until a connection is made: the readers in hand behind
    // the one that waited end at once, not after a patience each.
    Status connectAgain()
    {
        const auto say = [&](const std::string& text) {
            if (reconnect_.notice) reconnect_.notice(text);
        };
        const std::string patience = secondsText(reconnect_.patience);
        if (!gaveUp_)
            say(shown_ + ": the connection was lost (" + reason() + "); connecting again, for up to " + patience);
        const auto giveUp = std::chrono::steady_clock::now() + (gaveUp_ ? std::chrono::milliseconds(0)
                                                                          : reconnect_.patience);
        for (;;) {
            PQreset(connection_);
            if (PQstatus(connection_) == CONNECTION_OK && command("SET client_min_messages = warning")) {
                // The station's name was held by the connection that was
                // lost; another station may have taken it meanwhile.
                if (!claimed_.empty())
                    if (Status refused = claimStationOnce(claimed_)) return Error{Failure::Lost, refused->message};
                gaveUp_ = false;
                say(shown_ + ": connected again");
                return std::nullopt;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= giveUp) {
                gaveUp_ = true;
                return Error{Failure::Lost, shown_ + ": the connection was lost and could not be made again within " +
                                                patience + ": " + reason()};
            }
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(reconnect_.interval, giveUp - now));
        }
    }

    static std::string secondsText(std::chrono::milliseconds wait)
    {
        const auto tenths = (wait.count() + 50) / 100;
        return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
    }

    // A statement with its values bound as $1, $2, ...; never spliced in.
    Answer run(const std::string& sql, const std::vector<std::optional<std::string>>& values)
    {
        std::vector<const char*> pointers;
        // A missing value becomes a null pointer, which libpq sends as SQL NULL. The pointers
        // refer to the strings in values, which outlive the call.
        for (const auto& value : values) pointers.push_back(value ? value->c_str() : nullptr);
        // The null type list leaves the server to infer each parameter's type, and the final 0
        // asks for results as text, which the callers parse.
        return Answer(PQexecParams(connection_, sql.c_str(), int(pointers.size()), nullptr, pointers.data(),
                                   nullptr, nullptr, 0));
    }

    bool command(const char* sql)
    {
        // PQexec accepts several statements separated by semicolons, which the schema creation and
        // migrations need; PQexecParams takes only one.
        Answer answer(PQexec(connection_, sql));
        const ExecStatusType status = PQresultStatus(answer.get());
        // The advisory lock is taken by a SELECT, so an answer with rows is a success too.
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

    // libpq's message, on one line: a dropped connection's spans three,
    // indented with tabs, and the station keeps one stamped line a notice.
    std::string reason() const
    {
        std::string text;
        for (const char* c = PQerrorMessage(connection_); *c; ++c) {
            if (*c != '\n') {
                text += *c;
                continue;
            }
            while (c[1] == '\t' || c[1] == ' ') ++c;
            text += ' ';
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return withoutPassword(text, locator_);
    }

    Error lost(const std::string& what) const { return {Failure::Lost, shown_ + ": " + what + ": " + reason()}; }

    Error rollBack(const std::string& what)
    {
        // The error is built first because ROLLBACK replaces the connection's message.
        Error error = lost(what);
        command("ROLLBACK");
        return error;
    }

    Status refuse(const std::string& why)
    {
        // The reason arrives as finished text, so it still holds the failed statement's message
        // after this ROLLBACK.
        command("ROLLBACK");
        return Error{Failure::Unusable, shown_ + ": " + why};
    }

    PGconn* connection_;
    std::string locator_;
    std::string shown_;
    Reconnect reconnect_;
    int schemaVersion_ = schema::kVersion;  // the version rows are read at
    bool committing_ = false;  // a COMMIT of started rows is on its way
    bool gaveUp_ = false;      // the patience passed and no connection was made since
    std::string claimed_;      // the station's name, held by the connection
};

Status PostgresStorage::bringUpToDate(Access access)
{
    if (!command("SET client_min_messages = warning") || !command("BEGIN") || !command(kMigrationLock))
        return refuse("cannot be read: " + reason());
    Answer tables = run("SELECT to_regclass('ledger_schema') IS NOT NULL, to_regclass('provisioning') IS NOT NULL",
                        {});
    if (PQresultStatus(tables.get()) != PGRES_TUPLES_OK) return refuse("cannot be read: " + reason());
    const bool versioned = PQgetvalue(tables.get(), 0, 0)[0] == 't';
    const bool provisioning = PQgetvalue(tables.get(), 0, 1)[0] == 't';
    if (!versioned && provisioning) return refuse("not a ledger (a provisioning table without a schema version)");
    if (!versioned && access == Access::Read) return refuse("no ledger there (no ledger tables in the database)");
    int version = 0;
    if (versioned) {
        Answer held = run("SELECT version FROM ledger_schema", {});
        if (PQresultStatus(held.get()) != PGRES_TUPLES_OK || PQntuples(held.get()) != 1)
            return refuse("not a ledger (no schema version)");
        version = std::stoi(PQgetvalue(held.get(), 0, 0));
    } else if (!command("CREATE TABLE ledger_schema (version INTEGER NOT NULL); INSERT INTO ledger_schema VALUES (0)")) {
        return refuse("cannot be created: " + reason());
    }
    if (version > schema::kVersion)
        return refuse("the ledger's schema version " + std::to_string(version) +
                      " is newer than this program knows (" + std::to_string(schema::kVersion) +
                      "); use a newer corvanectl");
    // A ledger only read is read at its version; writing brings it up.
    schemaVersion_ = access == Access::Read ? version : schema::kVersion;
    for (const schema::Migration& migration : schema::migrations()) {
        if (migration.toVersion <= version || access == Access::Read) continue;
        const std::string sql = std::string(migration.postgres) + "; UPDATE ledger_schema SET version = " +
                                std::to_string(migration.toVersion);
        if (!command(sql.c_str()))
            return refuse("cannot be brought to schema version " + std::to_string(migration.toVersion) + ": " +
                          reason());
    }
    // Writing the version row proves the role may write before any reader
    // is touched.
    if (access == Access::Write && !command("UPDATE ledger_schema SET version = version"))
        return refuse("cannot be written: " + reason());
    if (!command("COMMIT")) return refuse("cannot be written: " + reason());
    return std::nullopt;
}

}  // namespace

Result<std::unique_ptr<Storage>> openPostgres(const std::string& connection, Access access,
                                             std::chrono::milliseconds lockWait)
{
    // The string's own values come after (and so override) these defaults.
    // The server gives up waiting for a lock after lockWait, as SQLite
    // does, rather than wait for ever on a station stopped inside a
    // transaction; the string's options= may set another.
    const std::string serverOptions = "-c lock_timeout=" + std::to_string(lockWait.count());
    const char* keywords[] = {"connect_timeout", "options", "dbname", nullptr};
    const char* values[] = {kConnectTimeoutSeconds, serverOptions.c_str(), connection.c_str(), nullptr};
    PGconn* opened = PQconnectdbParams(keywords, values, 1);
    if (!opened) return Error{Failure::Unusable, masked(connection) + ": out of memory"};
    auto storage = std::make_unique<PostgresStorage>(opened, connection);
    if (PQstatus(opened) != CONNECTION_OK) {
        std::string text = PQerrorMessage(opened);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        // A string libpq cannot read is shown only up to its password.
        if (const auto unreadable = unreadableConnectionString(connection))
            return Error{Failure::Unusable, unreadable->shown + ": cannot connect: " + unreadable->reason};
        // libpq's words alone do not say where a password goes.
        if (text.ends_with(kNoPassword)) {
            const auto given = [](const char* value) { return std::string(value ? value : ""); };
            text += "; " + passwordFileHint(passwordFilePath(), given(PQhost(opened)), given(PQport(opened)),
                                            given(PQdb(opened)), given(PQuser(opened)));
        }
        return Error{Failure::Unusable,
                     masked(connection) + ": cannot connect: " + withoutPassword(text, connection)};
    }
    if (Status failed = storage->bringUpToDate(access)) return *failed;
    return std::unique_ptr<Storage>(std::move(storage));
}

}  // namespace ledger
