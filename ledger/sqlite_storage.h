// The ledger in an SQLite file: one station, or several on one machine.
#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace ledger {

// Opens the file, creating it for Access::Write, and brings its schema up
// to date; a failure is Failure::Unusable. A wait for another program's
// lock is told to notice as it begins and as it ends.
Result<std::unique_ptr<Storage>> openSqlite(const std::string& path, Access access,
                                           std::chrono::milliseconds lockWait = kLockWait, Notice notice = {});

}  // namespace ledger
