// The commands behind the window's buttons: the four shown ones, "Clear",
// and the seven service buttons the window never shows.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main_window.h"

namespace corvane {
namespace {

using reader::FormatList;
using reader::Mode;

// The library calls below receive a buffer of this size without being told its length, so it must
// not be smaller than the longest answer.
constexpr size_t kLongestList = 26;  // the longest answer the reader library hands back

const QString kConnectFail = QStringLiteral("Connect Fail");

}  // namespace

void MainWindow::clearSelection()
{
    log_->clear();
    model_.clear();
}

// Splits the selection into IC and ID codes and sends each part with its own library call, IC
// first. The stamp is taken once, before the reader is opened, so both result lines carry the same
// one. With nothing selected the reader is still opened, but nothing is sent or logged.
void MainWindow::setIdAndIcFormats()
{
    runCommand([this] {
        log_->setFocus();
        const SelectionModel::Split codes = model_.splitICAndID();
        const QString when = stamp();
        if (!succeeded(libraries_.devOpen())) {
            messageBoxes_.connectionMessage(kConnectFail);
            return;
        }
        // Once the reader is open a failure is discarded without a word:
        // the remaining calls are skipped and nothing is logged for it.
        try {
            // An empty part is skipped without a log line. The count travels as one byte, so a
            // part must stay within 255 codes; 256 would arrive as 0.
            if (!codes.ic.empty()) {
                const bool ok = succeeded(
                    libraries_.devSetICFormat(codes.ic.data(), uint8_t(codes.ic.size())));
                appendStamped(when, ok ? QStringLiteral(" HF DownLoad Success!")
                                       : QStringLiteral("HF DownLoad Fail!"));
            }
            if (!codes.id.empty()) {
                const bool ok = succeeded(
                    libraries_.devSetIDFormat(codes.id.data(), uint8_t(codes.id.size())));
                appendStamped(when, ok ? QStringLiteral(" LF DownLoad Success!")
                                       : QStringLiteral("LF DownLoad Fail!"));
            }
        } catch (...) {
        }
    });
}

// Sends the codes that mapWholeList gives for the Ic7 list, through devSetICFormat2. The tick
// count is tested first, so with no box ticked the user gets the error line and the reader is not
// opened.
void MainWindow::setIc7Formats()
{
    runCommand([this] {
        log_->setFocus();
        if (model_.tickedCount(FormatList::Ic7) == 0) {
            appendPlain(QStringLiteral("Error:Choose at least one format!"));
            return;
        }
        const std::vector<uint8_t> codes = model_.mapWholeList(FormatList::Ic7);
        const QString when = stamp();
        if (!succeeded(libraries_.devOpen())) {
            messageBoxes_.connectionMessage(kConnectFail);
            return;
        }
        const bool ok =
            succeeded(libraries_.devSetICFormat2(codes.data(), uint8_t(codes.size())));
        appendStamped(when, ok ? QStringLiteral("DownLoad Success!")
                               : QStringLiteral("DownLoad Fail!"));
    });
}

// Takes the first checked button in the order of kChoices and sends its mode as one byte. Without
// a checked button it warns and leaves the reader alone.
void MainWindow::setMode()
{
    runCommand([this] {
        struct Choice {
            const char* button;
            Mode mode;
            const char* name;
        };
        // Static, so the pointer kept in chosen stays valid through the wait below, and the logged
        // name is the mode that was sent even if another button is checked meanwhile.
        static const Choice kChoices[] = {{"rb14", Mode::Lf, "LF Mode"},
                                          {"rb1", Mode::Hf, "HF Mode"},
                                          {"rb13", Mode::Dual, "Double Frequency Mode"}};
        const Choice* chosen = nullptr;
        for (const Choice& choice : kChoices) {
            if (component<QRadioButton>(choice.button)->isChecked()) {
                chosen = &choice;
                break;
            }
        }
        if (!chosen) {
            messageBoxes_.warning(QStringLiteral("Please select Working Mode!"));
            return;
        }
        const QString when = stamp();
        libraries_.devOpen();  // a failed open shows as a failed setting
        const bool ok = succeeded(libraries_.devSetMode(uint8_t(chosen->mode)));
        // The result is already known here; the wait delays only its log line, by about a second,
        // while the window goes on handling events. The stamp was taken before the open, so it is
        // earlier than the moment the line appears.
        waitProcessingMessages(1000);
        appendStamped(when, QString::fromLatin1(chosen->name) +
                                (ok ? QStringLiteral(" Selected") : QStringLiteral(" Set Fail!")));
    });
}

// Reads the check box once, before opening the reader, so the value sent and the text logged
// agree. A failed open brings a message box; a setting the reader refuses leaves no log line.
void MainWindow::setPrefix()
{
    runCommand([this] {
        log_->setFocus();
        const bool add = component<QCheckBox>("chk1")->isChecked();
        const QString when = stamp();
        if (!succeeded(libraries_.devOpen())) {
            messageBoxes_.connectionMessage(kConnectFail);
            return;
        }
        if (succeeded(libraries_.devSetEnter(reader::prefix::valueOf(add))))
            appendStamped(when, add ? QStringLiteral("Add prefix Success!")
                                    : QStringLiteral("Remove prefix Success!"));
    });
}

// Sends one list on its own and logs the outcome without a stamp. A list other than Id goes out
// through devSetICFormat and is logged as HF, so Ic7 belongs to setIc7Formats, which uses a
// different library call.
void MainWindow::downloadList(FormatList list)
{
    runCommand([this, list] {
        log_->setFocus();
        if (model_.tickedCount(list) == 0) {
            appendPlain(QStringLiteral("Error:Choose at least one format!"));
            return;
        }
        const bool id = list == FormatList::Id;
        const std::vector<uint8_t> codes = model_.mapWholeList(list);
        if (!succeeded(libraries_.devOpen())) {
            messageBoxes_.connectionMessage(kConnectFail);
            return;
        }
        const uint8_t count = uint8_t(codes.size());
        const bool ok = succeeded(id ? libraries_.devSetIDFormat(codes.data(), count)
                                     : libraries_.devSetICFormat(codes.data(), count));
        const QString kind = id ? QStringLiteral("LF") : QStringLiteral("HF");
        appendPlain(kind + (ok ? QStringLiteral(" DownLoad Success!")
                               : QStringLiteral(" DownLoad Fail!")));
    });
}

// Reports only whether the read succeeded; the codes and their count are received because the call
// delivers them, but they are not displayed.
void MainWindow::readIDFormats()
{
    runCommand([this] {
        if (!succeeded(libraries_.devOpen())) {
            messageBoxes_.connectionMessage(kConnectFail);
            return;
        }
        uint8_t codes[kLongestList] = {};
        uint8_t count = 0;
        const bool ok = succeeded(libraries_.devGetIDFormat(codes, &count));
        appendPlain(ok ? QStringLiteral("DownLoad Success!") : QStringLiteral("DownLoad Fail!"));
    });
}

// Asks the reader for its current LF code and shows it in a message box. A failed open or read
// ends the command without a message.
void MainWindow::showLFFormat()
{
    runCommand([this] {
        if (!succeeded(libraries_.devOpen())) return;
        uint8_t code = 0;
        if (!succeeded(libraries_.lfGetIDFormat(&code))) return;
        const auto name = lfFormatName(code);
        // Codes without a name are shown by their number.
        messageBoxes_.connectionMessage(
            name ? QString::fromStdString(*name)
                 : QStringLiteral("Setting LF Format %1 (no name)").arg(code));
    });
}

void MainWindow::setLFIDFormat()
{
    runCommand([this] {
        log_->setFocus();
        const std::vector<uint8_t> codes = model_.idCodesOnly();
        if (!succeeded(libraries_.devOpen())) {
            messageBoxes_.connectionMessage(kConnectFail);
            return;
        }
        // Comes after the open, so a missing reader is reported even when no ID format is
        // selected. It must stay before front(), which is undefined on an empty vector.
        if (codes.empty()) return;
        // The LF library takes one code: the first ID format of the list.
        try {
            const bool ok = succeeded(libraries_.lfSetIDFormat(codes.front()));
            appendPlain(ok ? QStringLiteral(" LF DownLoad Success!")
                           : QStringLiteral("LF DownLoad Fail!"));
        } catch (...) {
        }
    });
}

// Asks for the version directly, with no devOpen of its own. When the call fails, Ed_1 keeps its
// earlier text.
void MainWindow::readVersion()
{
    runCommand([this] {
        uint8_t text[kLongestList] = {};
        uint8_t length = 0;
        if (!succeeded(libraries_.devGetVersion(text, &length))) return;
        QString version;
        // The reported length is not relied on alone: a length of 40 would still stop after the 26
        // bytes of the buffer. Each byte becomes the character with the same Latin-1 code.
        for (uint8_t i = 0; i < length && i < kLongestList; ++i) version += QChar(text[i]);
        component<QLineEdit>("Ed_1")->setText(version);
    });
}

// The button's caption is the only record of the toggle's state. The table starts it as "No
// Prefix", so the first press sends the remove value and turns the caption to "With Prefix"; the
// second sends the add value and turns it back. The caption changes before the reader is opened,
// so it also flips when the open or the setting fails.
void MainWindow::togglePrefix()
{
    runCommand([this] {
        log_->setFocus();
        auto* button = component<QPushButton>("btn_Prefix");
        const bool addNext = button->text() == QStringLiteral("With Prefix");
        button->setText(addNext ? QStringLiteral("No Prefix") : QStringLiteral("With Prefix"));
        if (!succeeded(libraries_.devOpen())) return;
        if (succeeded(libraries_.devSetEnter(reader::prefix::valueOf(addNext))))
            appendPlain(addNext ? QStringLiteral("Add prefix Success!")
                                : QStringLiteral("Remove prefix Success!"));
    });
}

}  // namespace corvane
