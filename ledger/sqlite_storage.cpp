/*
 * Keeps the ledger in one SQLite file that several programs may have open at once. openSqlite
 * checks the path, opens the connection and has bringUpToDate verify or migrate the schema before
 * anyone gets the storage. Each method that writes then runs one BEGIN IMMEDIATE transaction, so a
 * batch of rows is stored whole or not at all. Waits for another program's lock go through
 * SQLite's busy handler, which shares waitBegan_ with exec and select so that the start and the
 * end of a wait can both be told. Station names are claimed by locks on a second file, apart from
 * the database.
 */
#include "sqlite_storage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>

#include "asset_number.h"
#include "free_space.h"
#include "schema.h"

namespace ledger {

namespace {

// Beside the ledger, as SQLite's own -wal and -shm files are.
constexpr const char* kStationLocksSuffix = "-stations";

// Owns one prepared statement and finalizes it at the end of its scope. Bind indexes count from 1
// and column indexes from 0, as in SQLite. A failed prepare shows up as SQLITE_ERROR from step(),
// so callers need to check only that.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        prepared_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return prepared_; }
    void bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be bound, as complete()
        // does with the outcome's name.
        sqlite3_bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, int64_t number) { sqlite3_bind_int64(statement_, index, number); }
    // None must become NULL and not 0: asset_number is UNIQUE, which lets many rows hold NULL but
    // only one hold 0.
    void bindNullIfNone(int index, const std::optional<int64_t>& number)
    {
        if (number)
            bind(index, *number);
        else
            sqlite3_bind_null(statement_, index);
    }
    // Empty text is stored as NULL; the COALESCE in schema::rowColumns turns it back into empty
    // text on reading.
    void bindNullIfEmpty(int index, const std::string& text)
    {
        if (text.empty())
            sqlite3_bind_null(statement_, index);
        else
            bind(index, text);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return prepared_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
    std::string text(int column) const
    {
        // The text is fetched before its length: sqlite3_column_bytes then counts the bytes of
        // this UTF-8 form. A NULL column gives a null pointer and so an empty string.
        const auto* bytes = sqlite3_column_text(statement_, column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), size_t(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    int64_t number(int column) const { return sqlite3_column_int64(statement_, column); }
    std::optional<int64_t> optionalNumber(int column) const
    {
        // The type is asked first because sqlite3_column_int64 gives 0 for NULL, which would look
        // like a real 0, such as a duration of 0 ms.
        if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
        return number(column);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    bool prepared_ = false;
};

// Reads by position, so the indexes must match the order in schema::rowColumns: a column added
// there in the middle shifts all that follow it. The stored asset number goes into
// Row::assetNumber; the one inside completion stays empty.
Row rowFrom(const Statement& statement)
{
    Row row;
    row.id = statement.number(0);
    row.station = statement.text(1);
    row.startedAt = statement.text(2);
    row.finishedAt = statement.text(3);
    row.attempt = {statement.text(4), statement.text(5), statement.text(6), statement.text(7)};
    // A word that outcomeNamed does not know is read as Started.
    row.completion.outcome = outcomeNamed(statement.text(8)).value_or(Outcome::Started);
    row.completion.firmware = statement.text(9);
    row.completion.settings = statement.text(10);
    row.completion.error = statement.text(11);
    // exit_status is NULL until complete() fills it; such a row reads as 0, so the outcome has to
    // be looked at along with it.
    row.completion.exitStatus = int(statement.optionalNumber(12).value_or(0));
    row.durationMs = statement.optionalNumber(13);
    row.assetNumber = statement.optionalNumber(14);
    row.completion.problem = statement.text(15);
    return row;
}

// One connection with its settings and its station locks. SQLite holds a pointer to this object
// for the busy handler, so it must stay at one address while the connection is open.
class SqliteStorage final : public Storage {
public:
    SqliteStorage(sqlite3* db, std::string path, std::chrono::milliseconds lockWait, Notice notice)
        : db_(db), path_(std::move(path)), lockWait_(lockWait), notice_(std::move(notice))
    {
        sqlite3_busy_handler(db_, &SqliteStorage::waitForLock, this);
    }
    ~SqliteStorage() override
    {
        // sqlite3_close refuses to close while statements are unfinalized; the methods keep theirs
        // as locals, so none is left here. Closing the lock file's descriptor gives up the station
        // names claimed through it.
        sqlite3_close(db_);
        if (stationLocks_ >= 0) close(stationLocks_);
    }

    Status bringUpToDate(Access access);

    // The ids come back in the order of the rows given. If one insert fails, the rows before it
    // are rolled back too, and no ids are returned.
    Result<std::vector<RowId>> insertStarted(const std::vector<StartedRow>& rows) override
    {
        // When BEGIN itself fails there is no transaction to undo, hence lost() here and
        // rollBack() after it.
        if (!exec("BEGIN IMMEDIATE")) return lost("adding a row");
        std::vector<RowId> ids;
        for (const StartedRow& row : rows) {
            Statement insert(db_,
                             "INSERT INTO provisioning (station, started_at, serial, usb_path, profile_name, "
                             "profile_sha256, outcome) VALUES (?, ?, ?, ?, ?, ?, 'started')");
            insert.bind(1, row.station);
            insert.bind(2, row.startedAt);
            insert.bind(3, row.attempt.serial);
            insert.bind(4, row.attempt.usbPath);
            insert.bind(5, row.attempt.profileName);
            insert.bind(6, row.attempt.profileSha256);
            if (insert.step() != SQLITE_DONE) return rollBack("adding a row");
            // The rowid belongs to this connection's latest insert, so it has to be read before
            // the next one runs.
            ids.push_back(RowId(sqlite3_last_insert_rowid(db_)));
        }
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then be
        // refused; rollBack ends it.
        if (!exec("COMMIT")) return rollBack("adding a row");
        return ids;
    }

    // Takes the counter's value, or start if that is higher, and moves the counter past it in the
    // same statement. The number is used up once committed, whatever becomes of the reader, so the
    // sequence may have gaps.
    Result<int64_t> allocateAssetNumber(int64_t start) override
    {
        // BEGIN IMMEDIATE takes the write lock before the counter is read, so
        // two stations on one file never read the same value.
        if (!exec("BEGIN IMMEDIATE")) return lost("taking an asset number");
        // RETURNING sees the updated row, hence the - 1. With the counter at 0 and start 1000 it
        // stores 1001 and returns 1000; the next call stores 1002 and returns 1001. Once the
        // number to hand out would exceed ?2, the WHERE matches nothing and the counter stays put.
        Statement take(db_, "UPDATE asset_counter SET next_number = MAX(next_number, ?1) + 1 "
                            "WHERE MAX(next_number, ?1) <= ?2 RETURNING next_number - 1");
        take.bind(1, start);
        take.bind(2, kLargestAssetNumber);
        const int stepped = take.step();
        // Done without a row means that the WHERE held the update back: the numbers have run out,
        // which is not an SQLite error.
        if (stepped == SQLITE_DONE) {
            exec("ROLLBACK");
            return exhausted(path_);
        }
        if (stepped != SQLITE_ROW) return rollBack("taking an asset number");
        const int64_t number = take.number(0);
        // The statement is run to its end first, since SQLite refuses to commit while a writing
        // statement is still in progress.
        if (take.step() != SQLITE_DONE) return rollBack("taking an asset number");
        if (!exec("COMMIT")) return rollBack("taking an asset number");
        return number;
    }

    // Fills in the finished half of rows that insertStarted added, found by id. An asset number
    // that another row already holds breaks the UNIQUE constraint, and then the whole batch is
    // rolled back.
    Status complete(const std::vector<CompletedRow>& rows) override
    {
        if (!exec("BEGIN IMMEDIATE")) return lost("completing a row");
        for (const CompletedRow& row : rows) {
            Statement update(db_,
                             "UPDATE provisioning SET outcome = ?, finished_at = ?, duration_ms = ?, firmware = ?, "
                             "settings = ?, error = ?, exit_status = ?, asset_number = ?, problem = ? WHERE id = ?");
            update.bind(1, std::string(nameOf(row.completion.outcome)));
            update.bind(2, row.finishedAt);
            update.bind(3, row.durationMs);
            update.bindNullIfEmpty(4, row.completion.firmware);
            update.bindNullIfEmpty(5, row.completion.settings);
            update.bindNullIfEmpty(6, row.completion.error);
            update.bind(7, int64_t(row.completion.exitStatus));
            update.bindNullIfNone(8, row.completion.assetNumber);
            update.bindNullIfEmpty(9, row.completion.problem);
            update.bind(10, row.row);
            if (update.step() != SQLITE_DONE) return rollBack("completing a row");
        }
        if (!exec("COMMIT")) return rollBack("completing a row");
        return std::nullopt;
    }

    // Only the serial's newest row counts, passing over "already provisioned" ones, which record
    // that nothing was done. Configured with profile A and then already provisioned gives true for
    // A; a later failed or started row gives false, and so does a serial without rows.
    Result<bool> holdsConfigured(const std::string& serial, const std::string& profileSha256) override
    {
        Statement query(db_, "SELECT outcome = 'configured' AND profile_sha256 = ? FROM provisioning "
                             "WHERE serial = ? AND outcome <> 'already provisioned' ORDER BY id DESC LIMIT 1");
        // The hash is bound first because its placeholder stands in the SELECT list, ahead of the
        // one in the WHERE.
        query.bind(1, profileSha256);
        query.bind(2, serial);
        const int stepped = query.step();
        if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) return lost("looking up a serial");
        return stepped == SQLITE_ROW && query.number(0) == 1;
    }

    // A byte of a file beside the ledger per name, locked with an open file
    // description lock: the kernel lets it go when the station ends, however
    // it ends, and it never meets SQLite's own locks on the ledger.
    Status claimStation(const std::string& station) override
    {
        const std::string lockPath = path_ + kStationLocksSuffix;
        // The descriptor is opened once and kept: further claims lock other bytes through it, and
        // closing it would drop them all.
        if (stationLocks_ < 0) {
            struct stat ledgerFile {};
            // The lock file gets the ledger's own read and write bits, less the umask, so that
            // other accounts sharing the ledger can open it too. A ledger with mode 0660 asks for
            // 0660 here.
            const mode_t mode = stat(path_.c_str(), &ledgerFile) == 0 ? (ledgerFile.st_mode & 0666) : 0644;
            // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit
            // the open file description and keep the name claimed after this one ends.
            stationLocks_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
            if (stationLocks_ < 0)
                return Error{Failure::Unusable, lockPath + ": cannot be opened: " + std::strerror(errno)};
        }
        // Zeroed because open file description locks require l_pid to be 0. The locked byte may
        // lie beyond the end of the file, which therefore can stay empty.
        struct flock byte {};
        byte.l_type = F_WRLCK;
        byte.l_whence = SEEK_SET;
        byte.l_start = off_t(stationKey(station) >> 2);  // a positive offset
        byte.l_len = 1;
        // F_OFD_SETLK does not wait: a name held by another program is reported at once.
        if (fcntl(stationLocks_, F_OFD_SETLK, &byte) == 0) return std::nullopt;
        if (errno == EAGAIN || errno == EACCES)
            return Error{Failure::Unusable, path_ + ": station " + station + " is already running on this ledger"};
        return Error{Failure::Unusable, lockPath + ": cannot be locked: " + std::strerror(errno)};
    }

    // Returns the rows as they were left, with the new outcome set. Call it only while the
    // station's name is claimed: the rows are matched by name, so those of a running program with
    // the same name would be marked as well.
    Result<std::vector<Row>> markInterrupted(const std::string& station) override
    {
        if (!exec("BEGIN IMMEDIATE")) return lost("finding interrupted rows");
        // Read inside the write transaction, so the rows returned are exactly those the UPDATE
        // below changes.
        auto left = select(" WHERE station = ? AND outcome = 'started'", {station});
        if (!left) return rollBack("finding interrupted rows");
        Statement mark(db_, "UPDATE provisioning SET outcome = 'interrupted' "
                            "WHERE station = ? AND outcome = 'started'");
        mark.bind(1, station);
        if (mark.step() != SQLITE_DONE || !exec("COMMIT")) return rollBack("marking interrupted rows");
        for (Row& row : left.value()) row.completion.outcome = Outcome::Interrupted;
        return left;
    }

    Result<std::vector<Row>> rows(const RowFilter& filter) override
    {
        std::string where;
        std::vector<std::string> values;
        // Adds a condition and its value together, which keeps placeholders and values in step.
        // With since and serial set, the text becomes " WHERE started_at >= ? AND serial = ?" with
        // two values in that order.
        const auto add = [&](const char* condition, const std::string& value) {
            where += (where.empty() ? " WHERE " : " AND ") + std::string(condition);
            values.push_back(value);
        };
        // Compared as text: "2026-12-16" sorts before "2026-12-16T08:00:00.000Z", so a bare date
        // takes in that whole day.
        if (!filter.since.empty()) add("started_at >= ?", filter.since);
        if (!filter.station.empty()) add("station = ?", filter.station);
        if (!filter.serial.empty()) add("serial = ?", filter.serial);
        if (filter.outcome) add("outcome = ?", nameOf(*filter.outcome));
        return select(where, values);
    }

private:
    // Shared by rows() and markInterrupted(). The where text is pasted into the SQL, so it must
    // hold only fixed conditions; values from outside go through the placeholders. It reads at
    // schemaVersion_, which bringUpToDate has to set first.
    Result<std::vector<Row>> select(const std::string& where, const std::vector<std::string>& values)
    {
        const std::string sql =
            std::string("SELECT ") + schema::rowColumns(schemaVersion_) + " FROM provisioning" + where + " ORDER BY id";
        Statement query(db_, sql.c_str());
        for (size_t i = 0; i < values.size(); ++i) query.bind(int(i + 1), values[i]);
        std::vector<Row> found;
        int stepped;
        while ((stepped = query.step()) == SQLITE_ROW) found.push_back(rowFrom(query));
        endOfWait();
        if (stepped != SQLITE_DONE) return lost("reading rows");
        return found;
    }

    // Runs one or more statements separated by ';' and stops at the first that fails. SQLite's
    // message for the failure stays available to reason() until the next call on the connection.
    bool exec(const char* sql)
    {
        const bool done = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        // Writers wait at BEGIN IMMEDIATE, which always goes through here.
        endOfWait();
        return done;
    }

    // Says how long a wait for the lock lasted, once it is over.
    void endOfWait()
    {
        if (!waitBegan_) return;
        const auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - *waitBegan_);
        waitBegan_.reset();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", waited.count());
        tell(path_ + ": waited " + seconds + " s for the other program");
    }

    // SQLite's busy handler: another connection holds the lock. The first
    // call of a wait says so; the wait ends after lockWait_.
    static int waitForLock(void* storage, int calls)
    {
        // Returning 1 makes SQLite try the lock again; returning 0 makes it give up with
        // SQLITE_BUSY.
        auto& self = *static_cast<SqliteStorage*>(storage);
        const auto now = std::chrono::steady_clock::now();
        if (calls == 0) {
            self.waitBegan_ = now;
            self.tell(self.path_ + ": another program is writing to the ledger; waiting for it (up to " +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(self.lockWait_).count()) +
                      " s)");
        }
        // The limit is measured on the clock from the first call, not by adding up the sleeps.
        // With a lockWait_ of 0 the first call already gives up.
        if (!self.waitBegan_ || now - *self.waitBegan_ >= self.lockWait_) return 0;
        sqlite3_sleep(std::min(1 << std::min(calls, 5), 25));  // 1, 2, 4, ... 25 ms
        return 1;
    }

    // The busy handler calls this from within a running SQLite call, so the notice must not use
    // this connection.
    void tell(const std::string& text) const
    {
        if (notice_) notice_(text);
    }

    // SQLite's message, and for a failed write the free space of the
    // ledger's folder: SQLite's words do not say whether the disk is full.
    std::string reason() const
    {
        std::string text = sqlite3_errmsg(db_);
        const int code = sqlite3_errcode(db_);  // without extended codes: SQLITE_IOERR for all I/O errors
        if (code == SQLITE_FULL || code == SQLITE_IOERR) {
            // A ledger given as a bare file name has an empty parent path; its folder is the
            // current one.
            const std::string folder = std::filesystem::path(path_).parent_path().string();
            const std::string shown = folder.empty() ? "." : folder;
            if (const auto free = freeBytesIn(shown)) text += " (" + freeSpaceNote(*free, shown) + ")";
        }
        return text;
    }

    // For failures once the ledger is open; those met while opening it go through unusable().
    Error lost(const std::string& what) const { return {Failure::Lost, path_ + ": " + what + ": " + reason()}; }

    Error rollBack(const std::string& what)
    {
        // The error is built before the ROLLBACK, which would replace SQLite's message with its
        // own.
        Error error = lost(what);
        exec("ROLLBACK");
        return error;
    }

    Error unusable(const std::string& what) const
    {
        return {Failure::Unusable, path_ + ": " + what + ": " + reason()};
    }

    sqlite3* db_;
    std::string path_;
    int schemaVersion_ = schema::kVersion;  // the version rows are read at
    std::chrono::milliseconds lockWait_;
    Notice notice_;
    // Set by the first busy call of a wait and cleared by endOfWait, so an operation that never
    // waited tells nothing.
    std::optional<std::chrono::steady_clock::time_point> waitBegan_;  // while another holds the lock
    // Descriptor of the station lock file; -1 until the first claim.
    int stationLocks_ = -1;
};

// Checks that the file is a ledger and, for Write, creates or migrates it, all in one transaction:
// a failure at any step leaves the schema as it was. For Read nothing is changed, and an older
// version is accepted as it is.
Status SqliteStorage::bringUpToDate(Access access)
{
    // SQLite opens a write-protected file read-only without an error, even when asked for read and
    // write, so this has to be asked for explicitly.
    if (access == Access::Write && sqlite3_db_readonly(db_, "main") == 1)
        return Error{Failure::Unusable, path_ + ": cannot be written"};
    // Any first read tells a file that is no database; SQLITE_NOTADB then.
    if (!exec("SELECT count(*) FROM sqlite_master")) {
        const int code = sqlite3_errcode(db_);
        if (code == SQLITE_NOTADB) return Error{Failure::Unusable, path_ + ": not a ledger (not an SQLite database)"};
        return unusable("cannot be read");
    }
    // Both settings come before BEGIN, since SQLite does not let them change inside a transaction.
    if (access == Access::Write) {
        // WAL lets `ledger list` read while a station writes; FULL makes each
        // committed row survive a power cut, which the "started" row is for.
        if (!exec("PRAGMA journal_mode = WAL") || !exec("PRAGMA synchronous = FULL"))
            return unusable("cannot be written");
    }
    // The lock is taken before the version is read: two stations opening a
    // new file at once migrate it once.
    if (!exec(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN"))
        return unusable(access == Access::Write ? "cannot be written" : "cannot be read");
    // Stays 0 for a new file, so that every migration applies to it.
    int version = 0;
    {
        // This block finalizes both queries before the migrations and the COMMIT; a query left
        // halfway would keep its read transaction open. The two counts tell an empty file, a
        // ledger and some other database apart.
        Statement tables(db_, "SELECT count(*), count(*) FILTER (WHERE name = 'ledger_schema') FROM sqlite_master");
        if (tables.step() != SQLITE_ROW) {
            const Error error = unusable("cannot be read");
            exec("ROLLBACK");
            return error;
        }
        const bool anything = tables.number(0) > 0;
        const bool versioned = tables.number(1) > 0;
        if (!anything && access == Access::Read) {
            exec("ROLLBACK");
            return Error{Failure::Unusable, path_ + ": no ledger there (an empty file)"};
        }
        if (anything && !versioned) {
            exec("ROLLBACK");
            return Error{Failure::Unusable, path_ + ": not a ledger (an SQLite database of something else)"};
        }
        if (versioned) {
            Statement held(db_, "SELECT version FROM ledger_schema");
            if (held.step() != SQLITE_ROW) {
                exec("ROLLBACK");
                return Error{Failure::Unusable, path_ + ": not a ledger (no schema version)"};
            }
            version = int(held.number(0));
        } else if (!exec("CREATE TABLE ledger_schema (version INTEGER NOT NULL); "
                         "INSERT INTO ledger_schema VALUES (0)")) {
            const Error error = unusable("cannot be created");
            exec("ROLLBACK");
            return error;
        }
    }
    // Refused for reading as well as writing.
    if (version > schema::kVersion) {
        exec("ROLLBACK");
        return Error{Failure::Unusable, path_ + ": the ledger's schema version " + std::to_string(version) +
                                            " is newer than this program knows (" +
                                            std::to_string(schema::kVersion) + "); use a newer corvanectl"};
    }
    // A ledger only read is read at its version; writing brings it up.
    schemaVersion_ = access == Access::Read ? version : schema::kVersion;
    // Relies on migrations() being in ascending order. A ledger at version 1 skips the first entry
    // (1 <= 1) and runs the second; a new one runs both. Each step records its version along with
    // its statements.
    for (const schema::Migration& migration : schema::migrations()) {
        if (migration.toVersion <= version || access == Access::Read) continue;
        const std::string sql = std::string(migration.sqlite) + "; UPDATE ledger_schema SET version = " +
                                std::to_string(migration.toVersion);
        if (!exec(sql.c_str())) {
            const Error error = unusable("cannot be brought to schema version " + std::to_string(migration.toVersion));
            exec("ROLLBACK");
            return error;
        }
    }
    // Writing the version row proves the file takes writes before any
    // reader is touched.
    if (access == Access::Write && !exec("UPDATE ledger_schema SET version = version")) {
        const Error error = unusable("cannot be written");
        exec("ROLLBACK");
        return error;
    }
    if (!exec("COMMIT")) {
        const Error error = unusable("cannot be written");
        exec("ROLLBACK");
        return error;
    }
    return std::nullopt;
}

}  // namespace

// The path is checked before SQLite sees it, because opening for Write would create a missing
// file. On success the caller owns the storage and, through it, the connection.
Result<std::unique_ptr<Storage>> openSqlite(const std::string& path, Access access, std::chrono::milliseconds lockWait,
                                           Notice notice)
{
    struct stat status {};
    // Any failure of stat counts as missing. For Write the open below then goes ahead, and SQLite
    // reports a path it cannot use.
    const bool exists = stat(path.c_str(), &status) == 0;
    if (access == Access::Read && !exists) return Error{Failure::Unusable, path + ": no ledger there"};
    if (exists && S_ISDIR(status.st_mode)) return Error{Failure::Unusable, path + ": a folder, not a ledger file"};
    // A FIFO or a device would take the rows and keep none, and SQLite
    // would put its journal beside it (/dev/null-wal).
    if (exists && !S_ISREG(status.st_mode))
        return Error{Failure::Unusable, path + ": a device, FIFO or socket, not a ledger file"};
    sqlite3* db = nullptr;
    // Only Write may create the file: a ledger that disappears after the check above is not
    // replaced by an empty one for a reader.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX |
                      (access == Access::Write ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        Error error{Failure::Unusable, path + ": cannot be created or opened: " +
                                           std::string(db ? sqlite3_errmsg(db) : "out of memory")};
        // SQLite can hand out a connection even when opening fails, and it must be closed; closing
        // a null one does nothing. The message is copied first because it belongs to the
        // connection.
        sqlite3_close(db);
        return error;
    }
    sqlite3_extended_result_codes(db, 0);
    // Another station on the same file holds the write lock for a moment at
    // a time; waiting for it is no failure.
    auto storage = std::make_unique<SqliteStorage>(db, path, lockWait, std::move(notice));
    // From here on the storage owns the connection, so returning an error closes it.
    if (Status failed = storage->bringUpToDate(access)) return *failed;
    return std::unique_ptr<Storage>(std::move(storage));
}

}  // namespace ledger
