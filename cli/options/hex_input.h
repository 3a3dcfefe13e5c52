// Bytes typed in hexadecimal, for data write and raw send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "exit_status.h"

namespace corvanectl {

// Pairs of hex digits; spaces, colons and dashes between them are skipped.
// InputError, starting with `what`, for anything else.
std::vector<uint8_t> parseHex(const std::string& text, const std::string& what);

}  // namespace corvanectl
