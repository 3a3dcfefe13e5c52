// The program's one window: the format groups, the selection list, the
// information log, the frequency and prefix controls, and the commands
// behind its buttons (shown and hidden).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>

#include "host_services.h"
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

    // Waits about `milliseconds` while the window keeps handling messages.
    void waitProcessingMessages(int32_t milliseconds);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildComponents();
    void connectModel();
    void connectCommands();
    template <typename T>
    T* component(const char* name) const
    {
        const auto it = components_.find(QString::fromLatin1(name));
        return it == components_.end() ? nullptr : qobject_cast<T*>(it->second);
    }

    // The log.
    QString stamp() const;
    void appendStamped(const QString& stamp, const QString& text);
    void appendPlain(const QString& text);
    // The application's error report for a failure a command lets through.
    void reportFailure(const std::exception& failure);
    // Runs a command; a failure it lets through goes to the error report.
    void runCommand(const std::function<void()>& command);

    // Shown commands.
    void setIdAndIcFormats();
    void setIc7Formats();
    void setMode();
    void setPrefix();
    void clearSelection();
    // Hidden commands.
    void downloadList(reader::FormatList list);
    void readIDFormats();
    void showLFFormat();
    void setLFIDFormat();
    void readVersion();
    void togglePrefix();

    ReaderLibraries& libraries_;
    MessageBoxes& messageBoxes_;
    HostClock& clock_;
    SelectionModel model_;
    std::map<QString, QWidget*> components_;
    std::vector<QCheckBox*> formatBoxes_;  // in the model's box order
    QListWidget* selectionList_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    bool closed_ = false;
};

}  // namespace corvane
