// Each button of the window wired to its command: the four shown ones,
// "Clear", and the seven service buttons the window never shows. The
// commands themselves run without the window (ReaderCommands).
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main_window.h"

namespace corvane {

// The mode buttons in the order they are asked.
std::optional<reader::Mode> MainWindow::chosenMode() const
{
    static const std::pair<const char*, reader::Mode> kModeButtons[] = {
        {"rb14", reader::Mode::Lf}, {"rb1", reader::Mode::Hf}, {"rb13", reader::Mode::Dual}};
    for (const auto& [button, mode] : kModeButtons)
        if (component<QRadioButton>(button)->isChecked()) return mode;
    return std::nullopt;
}

void MainWindow::connectCommands()
{
    using reader::FormatList;
    // Most commands first move the keyboard focus to the log.
    enum class Focus { ToLog, Stays };
    const struct {
        const char* button;
        Focus focus;
        std::function<void()> command;
    } wiring[] = {
        {"btn_AutoDownLoad", Focus::ToLog, [this] { commands_.setIdAndIcFormats(model_); }},
        {"Button1", Focus::ToLog, [this] { commands_.setIc7Formats(model_); }},
        {"btn7", Focus::Stays, [this] { commands_.setMode(chosenMode()); }},
        {"btn1", Focus::ToLog,
         [this] { commands_.setPrefix(component<QCheckBox>("chk1")->isChecked()); }},
        {"Button2", Focus::Stays,
         [this] {
             log_->clear();
             model_.clear();
         }},
        {"Button3", Focus::ToLog, [this] { commands_.downloadList(model_, FormatList::Id); }},
        {"Button4", Focus::ToLog, [this] { commands_.downloadList(model_, FormatList::Ic); }},
        {"Button5", Focus::Stays, [this] { commands_.readIDFormats(); }},
        {"Button6", Focus::Stays, [this] { commands_.showLFFormat(); }},
        {"Button7", Focus::ToLog, [this] { commands_.setLFIDFormat(model_); }},
        {"btn2", Focus::Stays,
         [this] {
             if (const auto version = commands_.readVersion())
                 component<QLineEdit>("Ed_1")->setText(QString::fromLatin1(version->data(), qsizetype(version->size())));
         }},
        {"btn_Prefix", Focus::ToLog,
         [this] {
             auto* toggle = component<QPushButton>("btn_Prefix");
             commands_.togglePrefix(toggle->text().toStdString(), [toggle](const std::string& caption) {
                 toggle->setText(QString::fromStdString(caption));
             });
         }},
    };
    for (const auto& [button, focus, command] : wiring) {
        connect(component<QPushButton>(button), &QPushButton::clicked, this,
                [this, focus, command] {
                    if (focus == Focus::ToLog) log_->setFocus();
                    command();
                });
    }
}

}  // namespace corvane
