// The operations the ledger needs from a database; one backend per engine
// (SQLite for one station, PostgreSQL for several). Each member runs as one
// transaction. A backend is used from one thread at a time (Ledger locks).
#pragma once

#include <string>
#include <vector>

#include "error.h"
#include "record.h"

namespace ledger {

// Whether the ledger is opened to add rows (apply) or only to read them
// (ledger list); reading never creates a ledger.
enum class Access { Write, Read };

class Storage {
public:
    virtual ~Storage() = default;

    // Adds a row with the outcome "started" and returns its id.
    virtual Result<RowId> insertStarted(const std::string& station, const std::string& startedAt,
                                        const Attempt& attempt) = 0;

    // Takes the next asset number, at least start, and records it in the row;
    // a number is never handed out twice, even when its reader then fails.
    virtual Result<int64_t> allocateAssetNumber(RowId row, int64_t start) = 0;

    // Writes the row's outcome, end time and duration.
    virtual Status complete(RowId row, const std::string& finishedAt, int64_t durationMs,
                            const Completion& completion) = 0;

    // Whether a row holds this serial configured with this profile.
    virtual Result<bool> holdsConfigured(const std::string& serial, const std::string& profileSha256) = 0;

    // Turns the station's "started" rows into "interrupted" and returns them.
    virtual Result<std::vector<Row>> markInterrupted(const std::string& station) = 0;

    // Rows that pass the filter, oldest first.
    virtual Result<std::vector<Row>> rows(const RowFilter& filter) = 0;
};

}  // namespace ledger
