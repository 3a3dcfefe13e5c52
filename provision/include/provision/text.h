// Text that came from a reader or its USB descriptors (a version text, a
// serial number), made safe for a terminal and for JSON.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace provision {

// Control characters and bytes that are not UTF-8 become \xNN escapes, so
// a reader cannot move the cursor, clear the screen or retitle the window.
std::string printable(std::string_view text);

// A text of several lines on one, for the line a reader gets in --all and
// in the station: its lines without their indent, empty ones dropped,
// joined by `separator`.
std::string oneLine(std::string_view text, std::string_view separator = " ");

// JSON as printed: text that is not UTF-8 is replaced by U+FFFD rather than
// refused (nlohmann's default throws); control characters are escaped by JSON.
std::string jsonText(const nlohmann::json& value, int indent = -1);

}  // namespace provision
