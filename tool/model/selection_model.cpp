/*
 * Keeps the ticks, the list of selected names and the status text in step, and turns the names
 * into codes for the reader commands. A tick change is stored by setTicked, announced to the view,
 * and then passed to the group rule, which edits the list. Names are appended as boxes are ticked,
 * so codes come out in ticking order, not box order.
 */
#include "selection_model.h"

#include <algorithm>

namespace corvane {

namespace {

using reader::FormatList;
using reader::sameWord;
namespace formats = reader::formats;

}  // namespace

SelectionModel::SelectionModel() : ticks_(formatBoxes().size(), false) {}

std::optional<size_t> SelectionModel::boxOf(std::string_view formatName) const
{
    for (size_t i = 0; i < formatBoxes().size(); ++i)
        if (sameWord(formatBoxes()[i].caption, formatName)) return i;
    return std::nullopt;
}

void SelectionModel::setStatus(std::string text)
{
    if (text == status_) return;
    status_ = std::move(text);
    if (onStatusChanged) onStatusChanged();
}

void SelectionModel::setTicked(size_t box, bool ticked)
{
    // Ignoring an unchanged tick stops a view that echoes the change back, and ends the recursion
    // of a refusal.
    if (box >= ticks_.size() || ticks_[box] == ticked) return;
    ticks_[box] = ticked;
    if (onTickChanged) onTickChanged(box, ticked);
    runGroupRule(box);
}

// Re-entered from its own refusal (the box set back to unticked), from
// Clear and from the double-click; it does no more than these steps.
void SelectionModel::runGroupRule(size_t box)
{
    const FormatBox& format = formatBoxes()[box];
    setStatus({});
    if (format.list != FormatList::Id) {
        const FormatList other = format.list == FormatList::Ic ? FormatList::Ic7 : FormatList::Ic;
        if (tickedCount(other) > 0) {
            setStatus(kExclusionMessage);
            // Unticking runs this rule again: the inner run clears the message, finds the other
            // group still ticked and sets the message anew, then stops because the box is already
            // unticked. The message is therefore still there at the end.
            setTicked(box, false);
            return;
        }
    }
    if (ticks_[box]) {
        selection_.emplace_back(format.caption);
    } else {
        const auto row = std::find_if(selection_.begin(), selection_.end(), [&](const auto& name) {
            return sameWord(name, format.caption);
        });
        // No row is left when clear() has already emptied the list, and the list's view is then
        // not told again.
        if (row == selection_.end()) return;
        selection_.erase(row);
    }
    if (onSelectionChanged) onSelectionChanged();
}

void SelectionModel::clear()
{
    // The list is emptied before the boxes are unticked, so the group rule finds no rows to erase
    // one by one.
    selection_.clear();
    if (onSelectionChanged) onSelectionChanged();
    // The 7UID group keeps its ticks.
    for (const FormatList list : {FormatList::Id, FormatList::Ic})
        for (size_t i = 0; i < ticks_.size(); ++i)
            if (formatBoxes()[i].list == list) setTicked(i, false);
}

// The row is not erased here; unticking its box removes it through the group rule.
void SelectionModel::doubleClick(int row)
{
    if (row < 0 || size_t(row) >= selection_.size()) return;
    // Every row's box is found by its caption, "MFR" and the 7UID names
    // included.
    if (const auto box = boxOf(selection_[size_t(row)])) setTicked(*box, false);
}

int SelectionModel::tickedCount(FormatList list) const
{
    int count = 0;
    for (size_t i = 0; i < ticks_.size(); ++i)
        count += formatBoxes()[i].list == list && ticks_[i];
    return count;
}

SelectionModel::Split SelectionModel::splitICAndID() const
{
    Split split;
    for (const std::string& name : selection_) {
        // The IC table is asked first, and a name in neither table is left out.
        if (const auto ic = formats::kIc.codeOf(name))
            split.ic.push_back(*ic);
        else if (const auto id = formats::kId.codeOf(name))
            split.id.push_back(*id);
    }
    return split;
}

std::vector<uint8_t> SelectionModel::mapWholeList(FormatList list) const
{
    std::vector<uint8_t> codes;
    for (const std::string& name : selection_) {
        const auto code = formats::table(list).codeOf(name);
        // One name from another list fails the whole mapping. The commands map before they open
        // the reader, so nothing has been sent by then.
        if (!code) throw ConversionError("");
        codes.push_back(*code);
    }
    return codes;
}

std::vector<uint8_t> SelectionModel::idCodesOnly() const
{
    std::vector<uint8_t> codes;
    // Names without an ID code are skipped, so the first code belongs to the earliest ticked ID
    // format still in the list.
    for (const std::string& name : selection_)
        if (const auto code = formats::kId.codeOf(name)) codes.push_back(*code);
    return codes;
}

}  // namespace corvane
