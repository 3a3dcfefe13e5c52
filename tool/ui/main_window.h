// The program's one window: the format groups, the selection list, the
// information log, the frequency and prefix controls, each button wired
// to its command (shown and hidden).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "command_outlets.h"
#include "host_services.h"
#include "reader_commands.h"
#include "reader_libraries.h"
#include "selection_model.h"

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QLabel;

namespace corvane {

class MainWindow final : public QWidget {
    Q_OBJECT

public:
    MainWindow(ReaderLibraries& libraries, MessageBoxes& messageBoxes, HostClock& clock,
               QWidget* parent = nullptr);

    const SelectionModel& model() const { return model_; }

    // With several readers attached, names the one the window configures
    // at the title's end ("reader 2 of 3: /dev/hidraw1"); empty: the title
    // stays as it is.
    void nameConfiguredReader(const std::string& named);

    // Waits about `milliseconds` while the window keeps handling messages.
    void waitProcessingMessages(int32_t milliseconds);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildComponents();
    void connectModel();
    void connectCommands();
    QCheckBox* formatBoxWidget(const FormatBox& box) const;
    std::optional<reader::Mode> chosenMode() const;
    template <typename T>
    T* component(const char* name) const
    {
        const auto it = components_.find(QString::fromLatin1(name));
        return it == components_.end() ? nullptr : qobject_cast<T*>(it->second);
    }

    SelectionModel model_;
    QPlainTextEdit* log_ = nullptr;
    WindowLog commandLog_{log_};
    WindowPrompt prompt_;
    WindowClock clock_;
    ReaderCommands commands_;
    std::map<QString, QWidget*> components_;
    std::vector<QCheckBox*> formatBoxes_;  // in the model's box order
    QListWidget* selectionList_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    bool closed_ = false;
};

}  // namespace corvane
