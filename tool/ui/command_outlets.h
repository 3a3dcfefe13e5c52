// The window's side of what the commands report through: its log box,
// its message boxes, its clock and message loop.
#pragma once

#include <QPlainTextEdit>

#include "command_clock.h"
#include "command_log.h"
#include "host_services.h"
#include "prompt.h"

namespace corvane {

class WindowLog final : public CommandLog {
public:
    explicit WindowLog(QPlainTextEdit*& box) : box_(box) {}
    void stamped(const std::string& stamp, const std::string& text) override;
    void plain(const std::string& text) override;
    // Standard error: the window shows nothing of it.
    void dropped(const std::string& what) override;

private:
    QPlainTextEdit*& box_;  // made after this log
};

class WindowPrompt final : public Prompt {
public:
    explicit WindowPrompt(MessageBoxes& boxes) : boxes_(boxes) {}
    void connectionMessage(const std::string& text) override;
    void warning(const std::string& text) override;
    // As the application's handler shows it: a full stop added when the
    // message ends in a letter or digit.
    void errorReport(const std::string& message) override;

private:
    MessageBoxes& boxes_;
};

class WindowClock final : public CommandClock {
public:
    explicit WindowClock(HostClock& clock) : clock_(clock) {}
    LocalTime now() override;
    int32_t tickCount() override { return clock_.tickCount(); }
    void sleepOneMillisecond() override { clock_.sleepOneMillisecond(); }
    void handleWaitingMessages() override;

private:
    HostClock& clock_;
};

}  // namespace corvane
