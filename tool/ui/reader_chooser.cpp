/*
 * Turns a list of readers into rows of text, shows them in a modal dialog and gives back the index
 * of the chosen one. Rows are added in the order of the vector and are not sorted, so a row number
 * is directly an index into the caller's list.
 */
#include "reader_chooser.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

namespace corvane {

ReaderRow readerRow(const reader::ReaderInfo& reader)
{
    // Starts out as accessible; the text is replaced below when the reader cannot be opened.
    ReaderRow row{reader.node, reader.serial.value_or("(none)"),
                  reader.usbPath.empty() ? "(not on USB)" : reader.usbPath, "accessible"};
    if (!reader.accessible) {
        // Zero stands for no known system error, and then no reason is added. On Linux, error 13
        // gives "not accessible: Permission denied".
        const int error = reader.whyNot ? reader.whyNot->systemError : 0;
        row.access = std::string("not accessible") + (error ? std::string(": ") + std::strerror(error) : "");
    }
    return row;
}

ReaderChooser::ReaderChooser(const std::vector<reader::ReaderInfo>& readers, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("readerChooser"));
    setWindowTitle(QStringLiteral("Choose a reader"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Several readers are attached. Which one shall the window configure?"), this));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("readerList"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Node"), QStringLiteral("Serial"), QStringLiteral("USB port"),
                            QStringLiteral("Access")});
    for (const reader::ReaderInfo& reader : readers) {
        const ReaderRow row = readerRow(reader);
        list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(row.node), QString::fromStdString(row.serial),
                        QString::fromStdString(row.usbPort), QString::fromStdString(row.access)}));
    }
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Preselects the first reader, so pressing OK at once picks index 0.
    list_->setCurrentItem(list_->topLevelItem(0));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
}

size_t ReaderChooser::picked() const
{
    // Cancelling and closing the dialog both count as the first reader. Index 0 is also returned
    // when no row is current, so with an empty list it points at nothing and the caller needs at
    // least one reader.
    if (result() != QDialog::Accepted) return 0;
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    return row < 0 ? 0 : size_t(row);
}

size_t askWhichReader(const std::vector<reader::ReaderInfo>& readers)
{
    ReaderChooser chooser(readers);
    // exec() blocks in its own event loop until the dialog is finished; only then does picked()
    // have a result to read.
    chooser.exec();
    return chooser.picked();
}

}  // namespace corvane
