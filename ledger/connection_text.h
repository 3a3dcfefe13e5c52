// A PostgreSQL connection string as people may see it: its password, if it
// holds one, never leaves the program (libpq's PGPASSFILE or ~/.pgpass is
// the place for passwords; a string that holds one is still masked).
#pragma once

#include <string>

namespace ledger {

// Whether the ledger's locator names a PostgreSQL database rather than a file.
bool isConnectionString(const std::string& locator);

// Why libpq takes the locator for no connection string, without its
// password ("invalid connection option \"colour\""); empty when it takes it.
std::string whyNoConnectionString(const std::string& locator);

// The locator with its password replaced by "***".
std::string masked(const std::string& locator);

// text with every occurrence of the locator's password replaced by "***".
std::string withoutPassword(std::string text, const std::string& locator);

}  // namespace ledger
