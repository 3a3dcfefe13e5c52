// The format selection: which format boxes are ticked, the selection list
// of their names, the status text, and the codes drawn from the list.
//
// The window's check boxes, list box and status bar are views of this
// model; it runs without them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format_boxes.h"

namespace corvane {

inline constexpr char kExclusionMessage[] =
    "Error:4UID And 7Uid Cannot be selected at the same time!";

class SelectionModel {
public:
    SelectionModel();

    // Views hear of every change: a box's tick, the list, the status text.
    std::function<void(size_t box, bool ticked)> onTickChanged;
    std::function<void()> onSelectionChanged;
    std::function<void()> onStatusChanged;

    size_t boxCount() const { return ticks_.size(); }
    const FormatBox& box(size_t index) const { return formatBoxes()[index]; }
    // The box captioned with a format's name, without regard to case.
    std::optional<size_t> boxOf(std::string_view formatName) const;
    bool isTicked(size_t box) const { return ticks_[box]; }

    // A change of a box's tick, by the user or the program. Runs the box's
    // group rule once when the tick changes; nothing when it does not.
    void setTicked(size_t box, bool ticked);
    void clear();
    void doubleClick(int row);

    const std::vector<std::string>& selection() const { return selection_; }
    const std::string& statusText() const { return status_; }
    int tickedCount(reader::FormatList list) const;

    struct Split {
        std::vector<uint8_t> ic;
        std::vector<uint8_t> id;
    };
    Split splitICAndID() const;
    // One code of the list per row; throws ConversionError for a name the
    // list lacks.
    std::vector<uint8_t> mapWholeList(reader::FormatList list) const;
    std::vector<uint8_t> idCodesOnly() const;

private:
    void runGroupRule(size_t box);
    void setStatus(std::string text);

    std::vector<bool> ticks_;
    std::vector<std::string> selection_;
    std::string status_;
};

}  // namespace corvane
