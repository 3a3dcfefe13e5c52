// SHA-256 as lower-case hex: how the ledger names a profile's content.
#pragma once

#include <string>
#include <string_view>

namespace ledger {

std::string sha256Hex(std::string_view bytes);

}  // namespace ledger
