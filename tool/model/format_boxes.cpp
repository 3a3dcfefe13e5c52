#include "format_boxes.h"

namespace corvane {

const std::vector<FormatBox>& formatBoxes()
{
    using List = reader::FormatList;
    static const std::vector<FormatBox> boxes{
        {"chb_A", "A", List::Id, true},
        {"chb_R", "R", List::Id, true},
        {"chb_S", "S", List::Id, true},
        {"chb_Ax", "Ax", List::Id, true},
        {"chb_B13", "B13", List::Id, true},
        {"chb_B8", "B8", List::Id, true},
        {"chb_V", "V", List::Id, true},
        {"chb_10H", "10H", List::Id, true},
        {"chb_R10", "R(10)", List::Id, false},
        {"chb_MFD", "MFD", List::Ic, true},
        {"chb_MFR9", "MFR", List::Ic, true},
        {"chb_MFV", "MFV", List::Ic, true},
        {"chb_MFD9", "MFD9", List::Ic, true},
        {"chb_8H_Forward", "8H_Forward", List::Ic, true},
        {"chb_8H_Reverse", "8H_Reverse", List::Ic, true},
        {"chb_MFL", "MFL", List::Ic, true},
        {"cb_14H_Forward", "14H_Forward", List::Ic7, true},
        {"cb_14H17D_Forward", "14H17D_Forward", List::Ic7, true},
        {"cb_14H_Reverse", "14H_Reverse", List::Ic7, true},
        {"cb_14H17D_Reverse", "14H17D_Reverse", List::Ic7, true},
    };
    return boxes;
}

std::optional<std::string> lfFormatName(uint8_t code)
{
    const auto name = reader::formats::kId.nameOf(code);
    if (!name) return std::nullopt;
    // The message shows the name in capitals ("AX"), with a space after it.
    std::string text = "Setting LF Format ";
    for (char c : *name) text += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    return text + " ";
}

}  // namespace corvane
