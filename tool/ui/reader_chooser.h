// The small dialog at start that asks which of several attached readers
// the window configures: each with its position in corvanectl list, node,
// serial, USB port and whether it can be opened, in corvanectl list's
// order. A reader that cannot be opened is greyed and explained under the
// list; the first that can be opened is chosen by default, and Cancel
// keeps it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "reader/reader.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace corvane {

// What grants access to a reader, as the library package installs it.
inline constexpr char kAccessAdvice[] =
    "The udev rule 70-rfid-reader.rules of the package librfid-reader1 grants access to the user at "
    "the seat; corvanectl doctor tells what is missing.";

// What the chooser shows of a reader.
struct ReaderRow {
    std::string position, node, serial, usbPort, access;
};
ReaderRow readerRow(const reader::ReaderInfo& reader);

// The note under the list when some readers cannot be opened: which, why,
// and what grants access; empty when every reader can be opened.
std::string notOpenedNote(const std::vector<reader::ReaderInfo>& readers);

class ReaderChooser final : public QDialog {
    Q_OBJECT

public:
    explicit ReaderChooser(const std::vector<reader::ReaderInfo>& readers, QWidget* parent = nullptr);
    // The row picked once the dialog is done; the one chosen by default
    // when cancelled.
    size_t picked() const;

private:
    QTreeWidget* list_ = nullptr;
    size_t chosenByDefault_ = 0;
};

// Shows the chooser and waits for the person's answer.
size_t askWhichReader(const std::vector<reader::ReaderInfo>& readers);

}  // namespace corvane
