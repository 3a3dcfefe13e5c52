// The reader's three format lists as corvanectl names them: each list's
// option and JSON key, and its formats by name or by code. The names, codes
// and limits are the reader's vocabulary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/vocabulary.h"

namespace corvanectl {

using reader::FormatList;

struct FormatListInfo {
    const char* option;   // "--id-formats"
    const char* jsonKey;  // "id_formats"
};

const FormatListInfo& info(FormatList list);

// Codes given as numbers start at 1, as the names' codes do.
inline constexpr int kLowestNumber = 1;

// The code of a name of this list (without regard to case), or of a decimal
// number from kLowestNumber to the list's highest code; -1 when it is neither.
int formatCode(FormatList list, std::string_view nameOrNumber);

// The name of a code, or the code as a decimal number when it has none.
std::string formatName(FormatList list, uint8_t code);

// Every name of the list, in the order of their codes.
std::vector<std::string> formatNames(FormatList list);

// The other list that has this name, for the message about a name of
// another table; empty when none has it.
std::string listHolding(FormatList except, std::string_view name);

}  // namespace corvanectl
