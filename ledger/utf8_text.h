// Text as both databases take it. PostgreSQL refuses bytes that are no
// UTF-8, and a reader's firmware text is whatever the reader sends: such
// bytes become U+FFFD, as they do in corvanectl's JSON.
#pragma once

#include <string>

namespace ledger {

std::string utf8Text(const std::string& text);

}  // namespace ledger
