/*
 * Holds the table from which the window is built and to which it returns when resized. Each row
 * gives a widget's place relative to its parent, so chb_A at 11 in grp1, which itself starts at 8,
 * lies 19 pixels from the window's left edge. Rows marked as not shown are created all the same,
 * because the command wiring looks up their buttons by name.
 */
#include "window_layout.h"

namespace corvane {

// Several rules tie the rows to the window's code. A parent's row must precede its children, since
// the window looks the parent up while creating them. Names must be unique, as they are the keys
// of the window's widget map, and names such as "rb13", "chk1" or "Button2" are also spelled out
// in the code. Format boxes are matched to the model by caption, not by name: chb_MFR9 carries the
// caption "MFR". Changing a caption in grp1, grp2 or grp3 therefore needs the same change in the
// model.
const std::vector<Component>& windowComponents()
{
    using K = ComponentKind;
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference, and the string literals behind the pointers live as long.
    static const std::vector<Component> components{
        {K::GroupBox, "grp1", nullptr, 8, -2, 454, 80, "ID Format", true},
        {K::CheckBox, "chb_A", "grp1", 11, 24, 52, 15, "A", true},
        {K::CheckBox, "chb_R", "grp1", 82, 24, 52, 15, "R", true},
        {K::CheckBox, "chb_S", "grp1", 154, 24, 52, 15, "S", true},
        {K::CheckBox, "chb_Ax", "grp1", 154, 49, 52, 15, "Ax", true},
        {K::CheckBox, "chb_B13", "grp1", 222, 24, 68, 15, "B13", true},
        {K::CheckBox, "chb_B8", "grp1", 11, 49, 52, 15, "B8", true},
        {K::CheckBox, "chb_V", "grp1", 82, 49, 52, 15, "V", true},
        {K::CheckBox, "chb_10H", "grp1", 222, 49, 63, 15, "10H", true},
        {K::CheckBox, "chb_R10", "grp1", 277, 49, 67, 15, "R(10)", false},
        {K::PushButton, "Button3", "grp1", 349, 24, 76, 46, "DownLoad", false},
        {K::GroupBox, "grp2", nullptr, 6, 83, 456, 80, "IC Format(4UID)", true},
        {K::CheckBox, "chb_MFD", "grp2", 13, 19, 45, 15, "MFD", true},
        {K::CheckBox, "chb_MFR9", "grp2", 70, 19, 45, 15, "MFR", true},
        {K::CheckBox, "chb_MFV", "grp2", 181, 19, 45, 15, "MFV", true},
        {K::CheckBox, "chb_MFD9", "grp2", 230, 19, 52, 15, "MFD9", true},
        {K::CheckBox, "chb_8H_Forward", "grp2", 13, 44, 85, 21, "8H_Forward", true},
        {K::CheckBox, "chb_8H_Reverse", "grp2", 102, 44, 85, 21, "8H_Reverse", true},
        {K::PushButton, "Button4", "grp2", 350, 19, 76, 47, "DownLoad", false},
        {K::PushButton, "Button5", "grp2", 286, 50, 60, 20, "Button5", false},
        {K::CheckBox, "chb_MFL", "grp2", 125, 19, 45, 15, "MFL", true},
        {K::GroupBox, "grp3", nullptr, 6, 168, 456, 80, "IC Format(7UID)", true},
        {K::CheckBox, "cb_14H_Forward", "grp3", 20, 26, 90, 15, "14H_Forward", true},
        {K::CheckBox, "cb_14H17D_Forward", "grp3", 114, 25, 104, 15, "14H17D_Forward", true},
        {K::CheckBox, "cb_14H_Reverse", "grp3", 20, 50, 78, 15, "14H_Reverse", true},
        {K::CheckBox, "cb_14H17D_Reverse", "grp3", 114, 50, 109, 15, "14H17D_Reverse", true},
        {K::GroupBox, "grp4", nullptr, 594, 0, 286, 412, "Info", true},
        {K::Memo, "mmo1", "grp4", 0, 0, 0, 0, "", true},
        {K::GroupBox, "grp5", nullptr, 6, 253, 282, 151,
         "Frequency Select (Only use for LF/HF readers)", true},
        {K::Label, "Label1", "grp5", 12, 104, 183, 12, "Tips:LF Reader Please Choose This Mode", false},
        {K::Label, "Label2", "grp5", 13, 22, 3, 12, "", true},
        {K::RadioButton, "rb13", "grp5", 12, 70, 137, 15, "Double Frequency Mode", true},
        {K::RadioButton, "rb14", "grp5", 12, 22, 150, 15, "Single LF Frequency Mode", true},
        {K::RadioButton, "rb1", "grp5", 12, 46, 150, 15, "Single HF Frequency Mode", true},
        {K::PushButton, "btn7", "grp5", 181, 51, 60, 31, "Set Mode", true},
        {K::RadioButton, "rb_lf", "grp5", 13, 122, 244, 13,
         "Single LF Reader Not Double Frequency Reader", false},
        {K::GroupBox, "grp6", nullptr, 290, 252, 172, 152, "Other", true},
        {K::CheckBox, "chk1", "grp6", 13, 19, 71, 14, "Add Prefix", true},
        {K::PushButton, "btn1", "grp6", 12, 38, 60, 20, "Set Prefix", true},
        {K::Edit, "Ed_1", "grp6", 13, 58, 77, 20, "", false},
        {K::PushButton, "btn2", "grp6", 12, 82, 60, 20, "GetVersion", false},
        {K::StatusBar, "stat1", nullptr, 0, kClientHeight - kStatusBarHeight, kClientWidth,
         kStatusBarHeight, "", true},
        {K::ListBox, "ListBox1", nullptr, 466, 6, 124, 242, "", true},
        {K::PushButton, "btn_Prefix", nullptr, 646, 198, 124, 34, "No Prefix", false},
        {K::PushButton, "Button2", nullptr, 466, 252, 124, 35, "Clear", true},
        {K::PushButton, "btn_AutoDownLoad", nullptr, 466, 373, 124, 35, "Set ID/IC(4UID)", true},
        {K::PushButton, "Button6", nullptr, 646, 158, 124, 35, "formate", false},
        {K::PushButton, "Button7", nullptr, 646, 236, 124, 35, "Set ID", false},
        {K::PushButton, "Button1", nullptr, 466, 313, 124, 35, "Set IC(7UID)", true},
    };
    return components;
}

}  // namespace corvane
