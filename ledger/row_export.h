// Rows for people and for other programs: CSV (RFC 4180, a header row,
// CRLF line ends, a text a spreadsheet would run as a formula prefixed
// with "'") and JSON (an array of objects with the same keys).
#pragma once

#include <string>
#include <vector>

#include "record.h"

namespace ledger {

std::string csvOf(const std::vector<Row>& rows);
std::string jsonOf(const std::vector<Row>& rows);

// One line for people: time, station, serial, outcome and asset number.
std::string lineOf(const Row& row);

}  // namespace ledger
