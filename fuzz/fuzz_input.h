// Reading a fuzz input that holds several parts.
#pragma once

#include <string>
#include <utility>

namespace fuzzing {

// The input as text, split at the first byte `separator`: the part before
// it and the rest (empty when there is none).
inline std::pair<std::string, std::string> splitAt(const std::string& text, char separator)
{
    const size_t at = text.find(separator);
    if (at == std::string::npos) return {text, ""};
    return {text.substr(0, at), text.substr(at + 1)};
}

}  // namespace fuzzing
