// Format names of the reader's three format lists, as the window's tables
// give them, and the limits of the commands that set them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvanectl {

enum class FormatList { Id, Ic, Ic7 };

struct FormatListInfo {
    const char* option;   // "--id-formats"
    const char* jsonKey;  // "id_formats"
    uint8_t maxCount;     // codes the set command takes at most
    uint8_t maxCode;      // the highest code it takes
};

const FormatListInfo& info(FormatList list);

// The code of a name of this list (without regard to case), or of a decimal
// number from 1 to the list's highest code; -1 when it is neither.
int formatCode(FormatList list, std::string_view nameOrNumber);

// The name of a code, or the code as a decimal number when it has none.
std::string formatName(FormatList list, uint8_t code);

// Every name of the list, in the table's order.
std::vector<std::string> formatNames(FormatList list);

// The other list that has this name, for the message about a name of
// another table; empty when none has it.
std::string listHolding(FormatList except, std::string_view name);

}  // namespace corvanectl
