// The operations the ledger needs from a database; one backend per engine
// (SQLite for one station, PostgreSQL for several). Each member runs as one
// transaction; rows are started and completed in batches, so that readers
// configured together wait for one commit rather than one each. A backend is used from one thread at a time (Ledger locks).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "error.h"
#include "record.h"

namespace ledger {

// How long a ledger waits for a lock another station holds (a station
// stopped inside a transaction, a cut network) before it gives up; far
// longer than any station's own transactions.
inline constexpr std::chrono::milliseconds kLockWait{10000};

// Told what the ledger is waiting for while a station would otherwise seem
// to hang, and when the wait is over; may be empty.
using Notice = std::function<void(const std::string& text)>;

// What a ledger on a server does when its connection is lost (the server
// restarted for maintenance, a network cut): it connects again, trying
// every interval until patience has passed, and tells notice (when given)
// that it does and whether it succeeded.
struct Reconnect {
    std::chrono::milliseconds patience{60000};
    std::chrono::milliseconds interval{1000};
    Notice notice;
};

// Whether the ledger is opened to add rows (apply) or only to read them
// (ledger list); reading never creates a ledger.
enum class Access { Write, Read };

// A row about to be written as "started".
struct StartedRow {
    std::string station;
    std::string startedAt;
    Attempt attempt;
};

// A started row's end.
struct CompletedRow {
    RowId row = 0;
    std::string finishedAt;
    int64_t durationMs = 0;
    Completion completion;
};

// The number a station's name is locked under, the same in every build
// (FNV-1a, 64 bits).
inline uint64_t stationKey(const std::string& station)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : station) hash = (hash ^ uint8_t(c)) * 0x100000001b3u;
    return hash;
}

class Storage {
public:
    virtual ~Storage() = default;

    // Adds the rows with the outcome "started", all in one transaction, and
    // returns their ids in the same order.
    virtual Result<std::vector<RowId>> insertStarted(const std::vector<StartedRow>& rows) = 0;

    // Takes the next asset number, at least start; a number is never handed
    // out twice, even when its reader then fails. A row records it only once
    // it is in the reader (Completion::assetNumber).
    virtual Result<int64_t> allocateAssetNumber(int64_t start) = 0;

    // Writes the rows' outcomes, end times, durations and asset numbers, all
    // in one transaction.
    virtual Status complete(const std::vector<CompletedRow>& rows) = 0;

    // Whether the serial's latest row that touched the reader (any but
    // "already provisioned") is configured with this profile: what the
    // reader holds now, as far as the ledger knows.
    virtual Result<bool> holdsConfigured(const std::string& serial, const std::string& profileSha256) = 0;

    // Takes the station's name for as long as this storage is open (or its
    // process lives): a second station of that name on the ledger would
    // turn the first one's rows of readers in hand into "interrupted".
    // Failure::Unusable when another station holds the name.
    virtual Status claimStation(const std::string& station) = 0;

    // Turns the station's "started" rows into "interrupted" and returns them.
    virtual Result<std::vector<Row>> markInterrupted(const std::string& station) = 0;

    // Rows that pass the filter, oldest first.
    virtual Result<std::vector<Row>> rows(const RowFilter& filter) = 0;

    // How a lost connection is made again; a file has none to lose.
    virtual void setReconnect(Reconnect) {}
};

}  // namespace ledger
