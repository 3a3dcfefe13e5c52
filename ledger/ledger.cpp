#include "ledger.h"

#include <algorithm>

#include "connection_text.h"
#include "postgres_storage.h"
#include "sqlite_storage.h"
#include "utc_time.h"

namespace ledger {

Result<std::unique_ptr<Ledger>> Ledger::open(const std::string& locator, Access access, Clock clock)
{
    if (locator.empty()) return Error{Failure::Unusable, "an empty text names no ledger"};
    auto storage = isConnectionString(locator) ? openPostgres(locator, access) : openSqlite(locator, access);
    if (!storage) return storage.error();
    return std::make_unique<Ledger>(std::move(storage.value()), masked(locator), std::move(clock));
}

Ledger::Ledger(std::unique_ptr<Storage> storage, std::string shownName, Clock clock)
    : storage_(std::move(storage)), shownName_(std::move(shownName)), clock_(std::move(clock))
{
}

Result<RowId> Ledger::start(const std::string& station, const Attempt& attempt)
{
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    auto row = storage_->insertStarted(station, utcText(now), attempt);
    if (row) startTimes_.emplace_back(*row, now);
    return row;
}

Result<int64_t> Ledger::assignAssetNumber(RowId row, int64_t start)
{
    std::lock_guard lock(mutex_);
    return storage_->allocateAssetNumber(row, start);
}

Status Ledger::finish(RowId row, const Completion& completion)
{
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    auto started = std::find_if(startTimes_.begin(), startTimes_.end(), [&](const auto& s) { return s.first == row; });
    const auto since = started != startTimes_.end() ? started->second : now;
    if (started != startTimes_.end()) startTimes_.erase(started);
    const int64_t durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    return storage_->complete(row, utcText(now), durationMs, completion);
}

Status Ledger::recordSkipped(const std::string& station, const Attempt& attempt, const Completion& completion)
{
    auto row = start(station, attempt);
    if (!row) return row.error();
    return finish(*row, completion);
}

Result<bool> Ledger::holdsConfigured(const std::string& serial, const std::string& profileSha256)
{
    std::lock_guard lock(mutex_);
    return storage_->holdsConfigured(serial, profileSha256);
}

Result<std::vector<Row>> Ledger::takeInterrupted(const std::string& station)
{
    std::lock_guard lock(mutex_);
    return storage_->markInterrupted(station);
}

Result<std::vector<Row>> Ledger::rows(const RowFilter& filter)
{
    std::lock_guard lock(mutex_);
    return storage_->rows(filter);
}

}  // namespace ledger
