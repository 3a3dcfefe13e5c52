// The provisioning ledger as a station uses it: rows started before a
// reader is touched and completed after, asset numbers, and what a station
// left unfinished. Safe to use from the threads of `apply --all`.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batched_writes.h"
#include "error.h"
#include "record.h"
#include "storage.h"

namespace ledger {

using Clock = std::function<std::chrono::system_clock::time_point()>;

class Ledger {
public:
    // locator: a file path (SQLite) or a PostgreSQL connection string
    // (postgresql:// or libpq's keyword=value form).
    // Every failure here is Failure::Unusable.
    // lockWait: how long to wait for a lock another station holds; notice:
    // told when such a wait begins and ends (SQLite).
    static Result<std::unique_ptr<Ledger>> open(const std::string& locator, Access access,
                                                Clock clock = std::chrono::system_clock::now,
                                                std::chrono::milliseconds lockWait = kLockWait,
                                                Notice notice = {});

    Ledger(std::unique_ptr<Storage> storage, std::string shownName, Clock clock);

    // How a lost connection to a server is made again; before any row is
    // written.
    void setReconnect(Reconnect reconnect) { storage_->setReconnect(std::move(reconnect)); }

    // The locator as messages show it, any password masked.
    const std::string& shownName() const { return shownName_; }

    Result<RowId> start(const std::string& station, const Attempt& attempt);
    // The next asset number, at least start; taken before the reader's row
    // is started, so that when none is left no row is written.
    Result<int64_t> takeAssetNumber(int64_t start);
    // The asset number the serial's latest row that holds one recorded.
    Result<std::optional<int64_t>> assetNumberOf(const std::string& serial);
    Status finish(RowId row, const Completion& completion);
    // A row for a reader left alone, started and finished at once.
    Status recordSkipped(const std::string& station, const Attempt& attempt, const Completion& completion);

    // Whether the reader's latest row that touched it is configured with
    // this profile (--once).
    Result<bool> holdsConfigured(const std::string& serial, const std::string& profileSha256);
    // Runs as this station, refusing when another of the name runs on the
    // ledger: to be called before takeInterrupted.
    Status claimStation(const std::string& station);
    Result<std::vector<Row>> takeInterrupted(const std::string& station);
    Result<std::vector<Row>> rows(const RowFilter& filter);

private:
    std::vector<Result<RowId>> writeStarted(const std::vector<StartedRow>& rows);
    std::vector<Status> writeCompleted(const std::vector<CompletedRow>& rows);

    std::unique_ptr<Storage> storage_;
    std::mutex storageMutex_;  // one database call at a time
    std::string shownName_;
    Clock clock_;
    // Rows of readers configured together are started, and completed, in
    // one commit.
    BatchedWrites<StartedRow, Result<RowId>> starts_;
    BatchedWrites<CompletedRow, Status> completions_;
    std::mutex startTimesMutex_;
    // When each open row started, for its duration.
    std::vector<std::pair<RowId, std::chrono::system_clock::time_point>> startTimes_;
};

}  // namespace ledger
