// SQLite on a disk slower to make a commit durable than this machine's:
// every sync of a database or journal file takes `cost` longer. The
// benchmarks use it to show what a ledger costs where a flush takes
// milliseconds (an ordinary SSD, a disk behind a controller's cache).
#pragma once

#include <chrono>

namespace bench {

// Makes the slowed file system SQLite's default from now on; a later call
// changes the cost.
void slowDownSqliteSyncs(std::chrono::microseconds cost);

}  // namespace bench
