// The ledger in a PostgreSQL database: several stations share it.
#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace ledger {

// Connects with libpq's conventions (PGPASSFILE, ~/.pgpass, PG* variables)
// and brings the schema up to date; a failure is Failure::Unusable, its
// message free of the password.
Result<std::unique_ptr<Storage>> openPostgres(const std::string& connection, Access access,
                                             std::chrono::milliseconds lockWait = kLockWait);

}  // namespace ledger
