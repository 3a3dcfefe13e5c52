// A PostgreSQL connection string as people may see it: its password, if it
// holds one, never leaves the program (libpq's PGPASSFILE or ~/.pgpass is
// the place for passwords; a string that holds one is still masked).
#pragma once

#include <string>

namespace ledger {

// Whether the ledger's locator names a PostgreSQL database rather than a file.
bool isConnectionString(const std::string& locator);

// The locator with its password replaced by "***".
std::string masked(const std::string& locator);

// text with every occurrence of the locator's password replaced by "***".
std::string withoutPassword(std::string text, const std::string& locator);

// The password file libpq reads: PGPASSFILE, else ~/.pgpass.
std::string passwordFilePath();

// What to do when the server asks for a password and none was given:
// where libpq looks for it, why that file gave none (not there, ignored
// for its mode, no line for this connection), and the line that would
// give it, for the connection's host, port, database and user.
std::string passwordFileHint(const std::string& file, const std::string& host, const std::string& port,
                             const std::string& database, const std::string& user);

}  // namespace ledger
