#include "utf8_text.h"

#include <nlohmann/json.hpp>

namespace ledger {

std::string utf8Text(const std::string& text)
{
    // The JSON library's own check and replacement, rather than a second
    // UTF-8 decoder here.
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace ledger
