// The small dialog at start that asks which of several attached readers
// the window configures: each with its node, serial, USB port and whether
// it can be opened; the first, the one the libraries would take, chosen
// by default. Cancel takes the first.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "reader/reader.h"

class QTreeWidget;

namespace corvane {

// What the chooser shows of a reader.
struct ReaderRow {
    std::string node, serial, usbPort, access;
};
ReaderRow readerRow(const reader::ReaderInfo& reader);

class ReaderChooser final : public QDialog {
    Q_OBJECT

public:
    explicit ReaderChooser(const std::vector<reader::ReaderInfo>& readers, QWidget* parent = nullptr);
    // The row picked once the dialog is done; the first when cancelled.
    size_t picked() const;

private:
    QTreeWidget* list_ = nullptr;
};

// Shows the chooser and waits for the person's answer.
size_t askWhichReader(const std::vector<reader::ReaderInfo>& readers);

}  // namespace corvane
