// SQLite on a disk of the test's choosing, slower or full: from the first
// call on, SQLite's default file system passes every call to the real one
// but a sync (slowed by a cost) and a write (failed with a code). The
// benchmarks use a slow sync to show what a ledger costs where a flush
// takes milliseconds (an ordinary SSD, a disk behind a controller's
// cache); tests use a failing write for a disk that fills up midway.
#pragma once

#include <chrono>

namespace testing_support {

// Every sync of a database or journal file takes `cost` longer.
void slowDownSqliteSyncs(std::chrono::microseconds cost);

// Every write fails with this SQLite code (SQLITE_FULL, SQLITE_IOERR_WRITE)
// until called with SQLITE_OK.
void failSqliteWrites(int code);

}  // namespace testing_support
