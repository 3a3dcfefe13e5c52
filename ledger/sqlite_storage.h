// The ledger in an SQLite file: one station, or several on one machine.
#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace ledger {

// Opens the file, creating it for Access::Write, and brings its schema up
// to date; a failure is Failure::Unusable.
Result<std::unique_ptr<Storage>> openSqlite(const std::string& path, Access access,
                                           std::chrono::milliseconds lockWait = kLockWait);

}  // namespace ledger
