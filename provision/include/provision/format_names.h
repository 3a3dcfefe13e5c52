// The reader's three format lists as corvanectl names them: each list's
// option and JSON key, and its formats by name or by code. The names, codes
// and limits are the reader's vocabulary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/vocabulary.h"

namespace provision {

using reader::FormatList;

struct FormatListInfo {
    const char* option;   // "--id-formats"
    const char* jsonKey;  // "id_formats"
};

const FormatListInfo& info(FormatList list);

// Codes given as numbers: what the reader's list commands take, from 0 to
// the list's highest code. A reader may hold a code no name stands for
// (show prints it as its number), and a profile must carry it back.
inline constexpr int kLowestNumber = 0;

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

}  // namespace provision
