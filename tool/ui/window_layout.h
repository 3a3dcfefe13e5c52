// The window's components as they are laid out: kind, name, parent,
// position, caption, shown. The window builds itself from this table.
#pragma once

#include <vector>

namespace corvane {

enum class ComponentKind { GroupBox, CheckBox, PushButton, RadioButton, Label, Memo, Edit, ListBox, StatusBar };

struct Component {
    ComponentKind kind;
    const char* name;
    const char* parent;  // nullptr: the window
    int left, top, width, height;
    const char* caption;
    bool shown;
};

inline constexpr int kClientWidth = 880;
inline constexpr int kClientHeight = 427;
inline constexpr int kWindowLeft = 500;
inline constexpr int kWindowTop = 245;
inline constexpr int kStatusBarHeight = 15;
inline constexpr char kWindowCaption[] =
    "RFID Reader Config_ Produced By  Harlowden           Bate3.0.0.5";

// In creation order; within a group also the order its boxes are walked.
const std::vector<Component>& windowComponents();

}  // namespace corvane
