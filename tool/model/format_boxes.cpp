/*
 * Holds the fixed list of format boxes and builds the message text for an LF format code. A box's
 * position in the list is the index SelectionModel uses for its tick.
 */
#include "format_boxes.h"

namespace corvane {

const std::vector<FormatBox>& formatBoxes()
{
    using List = reader::FormatList;
    // Built once, on the first call; later calls return the same vector, so references to its
    // boxes stay good.
    static const std::vector<FormatBox> boxes{
        {"A", List::Id, true},
        {"R", List::Id, true},
        {"S", List::Id, true},
        {"Ax", List::Id, true},
        {"B13", List::Id, true},
        {"B8", List::Id, true},
        {"V", List::Id, true},
        {"10H", List::Id, true},
        {"R(10)", List::Id, false},
        {"MFD", List::Ic, true},
        {"MFR", List::Ic, true},
        {"MFV", List::Ic, true},
        {"MFD9", List::Ic, true},
        {"8H_Forward", List::Ic, true},
        {"8H_Reverse", List::Ic, true},
        {"MFL", List::Ic, true},
        {"14H_Forward", List::Ic7, true},
        {"14H17D_Forward", List::Ic7, true},
        {"14H_Reverse", List::Ic7, true},
        {"14H17D_Reverse", List::Ic7, true},
    };
    return boxes;
}

std::optional<std::string> lfFormatName(uint8_t code)
{
    const auto name = reader::formats::kId.nameOf(code);
    if (!name) return std::nullopt;
    // The message shows the name in capitals ("AX"), with a space after it.
    std::string text = "Setting LF Format ";
    // Only a to z change, so "Ax" becomes "AX" while "B13" stays as it is.
    for (char c : *name) text += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    return text + " ";
}

}  // namespace corvane
