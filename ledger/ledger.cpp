/*
 * Opens the storage a locator calls for and puts locking, text cleaning and timing in front of it.
 * A row travels from start or finish through a batch, which calls back writeStarted or
 * writeCompleted to make one storage call for several rows. Other operations call the storage
 * directly, under the same storageMutex_. start leaves its time in startTimes_, under a separate
 * mutex, and finish takes it out to work out the duration.
 */
#include "ledger.h"

#include <algorithm>
#include <exception>

#include "connection_text.h"
#include "postgres_storage.h"
#include "sqlite_storage.h"
#include "utc_time.h"
#include "utf8_text.h"

namespace ledger {

Result<std::unique_ptr<Ledger>> Ledger::open(const std::string& locator, Access access, Clock clock,
                                             std::chrono::milliseconds lockWait, Notice notice)
{
    if (locator.empty()) return Error{Failure::Unusable, "an empty text names no ledger"};
    auto storage = isConnectionString(locator) ? openPostgres(locator, access, lockWait)
                                                : openSqlite(locator, access, lockWait, std::move(notice));
    if (!storage) return storage.error();
    return std::make_unique<Ledger>(std::move(storage.value()), masked(locator), std::move(clock));
}

// The batches call back through this, so the ledger must stay at one address. They are declared
// after the storage and its mutex, and so are destroyed before them.
Ledger::Ledger(std::unique_ptr<Storage> storage, std::string shownName, Clock clock)
    : storage_(std::move(storage)),
      shownName_(std::move(shownName)),
      clock_(std::move(clock)),
      starts_([this](const std::vector<StartedRow>& rows) { return writeStarted(rows); }),
      completions_([this](const std::vector<CompletedRow>& rows) { return writeCompleted(rows); })
{
}

// Gives one outcome for each row, in the order of rows; when the storage refuses the batch, each
// row gets the same error.
std::vector<Result<RowId>> Ledger::writeStarted(const std::vector<StartedRow>& rows)
{
    std::vector<Result<RowId>> outcomes;
    try {
        std::lock_guard lock(storageMutex_);
        auto ids = storage_->insertStarted(rows);
        for (size_t i = 0; i < rows.size(); ++i)
            outcomes.push_back(!ids ? Result<RowId>(ids.error()) : Result<RowId>(ids->at(i)));
    } catch (const std::exception& e) {
        // at() throws when there are fewer ids than rows; assign then drops outcomes already
        // pushed, so the count still matches.
        outcomes.assign(rows.size(), Error{Failure::Lost, shownName_ + ": adding a row: " + e.what()});
    }
    return outcomes;
}

std::vector<Status> Ledger::writeCompleted(const std::vector<CompletedRow>& rows)
{
    try {
        std::lock_guard lock(storageMutex_);
        return std::vector<Status>(rows.size(), storage_->complete(rows));
    } catch (const std::exception& e) {
        return std::vector<Status>(rows.size(), Error{Failure::Lost, shownName_ + ": completing a row: " + e.what()});
    }
}

Result<RowId> Ledger::start(const std::string& station, const Attempt& attempt)
{
    const auto now = clock_();
    const Attempt text{utf8Text(attempt.serial), utf8Text(attempt.usbPath), utf8Text(attempt.profileName),
                       utf8Text(attempt.profileSha256)};
    auto row = starts_.submit({utf8Text(station), utcText(now), text});
    if (row) {
        std::lock_guard lock(startTimesMutex_);
        // Only a row that was written is remembered, and its id reaches the caller after this, so
        // finish finds the time.
        startTimes_.emplace_back(*row, now);
    }
    return row;
}

Result<int64_t> Ledger::takeAssetNumber(int64_t start)
{
    std::lock_guard lock(storageMutex_);
    return storage_->allocateAssetNumber(start);
}

// Goes from the last row back, relying on the storage's order by id: if row 7 holds 41 and row 9
// holds none, the answer is 41. No lock is taken here, because rows() takes storageMutex_, which
// cannot be locked twice by one thread.
Result<std::optional<int64_t>> Ledger::assetNumberOf(const std::string& serial)
{
    auto held = rows({.serial = serial});
    if (!held) return held.error();
    for (auto row = held->rbegin(); row != held->rend(); ++row)
        if (row->assetNumber) return row->assetNumber;
    return std::optional<int64_t>();
}

Status Ledger::finish(RowId row, const Completion& completion)
{
    const auto now = clock_();
    // A row without a remembered start, such as one finished before, gets a duration of 0.
    auto since = now;
    {
        std::lock_guard lock(startTimesMutex_);
        auto started = std::find_if(startTimes_.begin(), startTimes_.end(),
                                    [&](const auto& s) { return s.first == row; });
        if (started != startTimes_.end()) {
            since = started->second;
            // Erased before the write, whether or not that succeeds, so the list holds only open
            // rows.
            startTimes_.erase(started);
        }
    }
    const int64_t durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    Completion text = completion;
    text.firmware = utf8Text(completion.firmware);
    text.settings = utf8Text(completion.settings);
    text.error = utf8Text(completion.error);
    return completions_.submit({row, utcText(now), durationMs, std::move(text)});
}

Status Ledger::recordSkipped(const std::string& station, const Attempt& attempt, const Completion& completion)
{
    auto row = start(station, attempt);
    if (!row) return row.error();
    return finish(*row, completion);
}

Result<bool> Ledger::holdsConfigured(const std::string& serial, const std::string& profileSha256)
{
    std::lock_guard lock(storageMutex_);
    // Looked up as it was recorded.
    return storage_->holdsConfigured(utf8Text(serial), utf8Text(profileSha256));
}

Status Ledger::claimStation(const std::string& station)
{
    std::lock_guard lock(storageMutex_);
    return storage_->claimStation(utf8Text(station));
}

Result<std::vector<Row>> Ledger::takeInterrupted(const std::string& station)
{
    std::lock_guard lock(storageMutex_);
    return storage_->markInterrupted(utf8Text(station));
}

Result<std::vector<Row>> Ledger::rows(const RowFilter& filter)
{
    // Cleaned as start cleans what it records, so that the comparison finds the stored text.
    const RowFilter text{utf8Text(filter.since), utf8Text(filter.station), utf8Text(filter.serial), filter.outcome};
    std::lock_guard lock(storageMutex_);
    return storage_->rows(text);
}

}  // namespace ledger
