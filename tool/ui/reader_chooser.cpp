/*
 * Turns the attached readers into table rows, lets the person pick one, and gives the pick back as
 * an index into the vector passed in. Rows are added in the vector's order and never sorted, so a
 * row number is also the reader's index; sorting the list would break that. The row text and the
 * note under the list take the reason for a failed open from the same helper, so they agree.
 */
#include "reader_chooser.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

namespace corvane {
namespace {

// Empty when the reader carries no reason or its system error is 0; both callers then leave out
// the reason together with its punctuation. The string copies strerror's text at once, since a
// later call may overwrite that buffer.
std::string whyNotOpened(const reader::ReaderInfo& reader)
{
    const int error = reader.whyNot ? reader.whyNot->systemError : 0;
    return error ? std::strerror(error) : std::string();
}

}  // namespace

ReaderRow readerRow(const reader::ReaderInfo& reader)
{
    ReaderRow row{std::to_string(reader.position), reader.node, reader.serial.value_or("(none)"),
                  reader.usbPath.empty() ? "(not on USB)" : reader.usbPath, "accessible"};
    if (!reader.accessible) {
        const std::string why = whyNotOpened(reader);
        // With system error 13 on Linux this reads "not accessible: Permission denied"; without a
        // reason, just "not accessible".
        row.access = "not accessible" + (why.empty() ? "" : ": " + why);
    }
    return row;
}

std::string notOpenedNote(const std::vector<reader::ReaderInfo>& readers)
{
    std::string named;
    for (const reader::ReaderInfo& reader : readers) {
        if (reader.accessible) continue;
        const std::string why = whyNotOpened(reader);
        // The separator goes before each entry but the first, as in "reader 2, /dev/hidraw1
        // (Permission denied); reader 3, /dev/hidraw2".
        named += (named.empty() ? "" : "; ") + std::string("reader ") + std::to_string(reader.position) +
                 ", " + reader.node + (why.empty() ? "" : " (" + why + ")");
    }
    if (named.empty()) return {};
    return "Greyed readers cannot be opened by this user, and the window could not configure them: " +
           named + ". " + kAccessAdvice;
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
    list_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Node"), QStringLiteral("Serial"),
                            QStringLiteral("USB port"), QStringLiteral("Access")});
    QTreeWidgetItem* chosen = nullptr;
    for (const reader::ReaderInfo& reader : readers) {
        const ReaderRow row = readerRow(reader);
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromStdString(row.position), QString::fromStdString(row.node),
                        QString::fromStdString(row.serial), QString::fromStdString(row.usbPort),
                        QString::fromStdString(row.access)});
        // Greyed and not to be picked: the window's commands could only
        // answer "Connect Fail".
        if (!reader.accessible) item->setFlags(Qt::NoItemFlags);
        list_->addTopLevelItem(item);
        if (reader.accessible && !chosen) {
            chosen = item;
            // The item has an index only once it is in the list, so this must follow
            // addTopLevelItem.
            chosenByDefault_ = size_t(list_->indexOfTopLevelItem(item));
        }
    }
    // Each column as wide as its text, and the list as wide as its columns
    // (a dialog with a wrapped note is otherwise held to two thirds of the
    // screen's width).
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(false);
    list_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The size hint depends on the rows, the column modes and the adjust policy, so it is taken
    // after all of them are set.
    list_->setMinimumWidth(list_->sizeHint().width());
    if (chosen) list_->setCurrentItem(chosen);
    layout->addWidget(list_);
    auto* note = new QLabel(QString::fromStdString(notOpenedNote(readers)), this);
    note->setObjectName(QStringLiteral("readerNote"));
    note->setWordWrap(true);
    note->setVisible(!note->text().isEmpty());
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // With no reader that can be opened, nothing is preselected and the dialog can only be
    // cancelled.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(chosen != nullptr);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Cancelling ignores whatever row is highlighted. The default also stands in when no row is
// current, where the index is -1; it stays 0 if no reader can be opened.
size_t ReaderChooser::picked() const
{
    if (result() != QDialog::Accepted) return chosenByDefault_;
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    return row < 0 ? chosenByDefault_ : size_t(row);
}

size_t askWhichReader(const std::vector<reader::ReaderInfo>& readers)
{
    ReaderChooser chooser(readers);
    chooser.exec();
    return chooser.picked();
}

}  // namespace corvane
