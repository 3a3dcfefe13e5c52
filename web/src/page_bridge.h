// What the page's C++ tells the page's JavaScript: the log's lines, the
// window's message boxes, and the local time of the page.
#pragma once

#include <string>

#include "command_clock.h"
#include "command_log.h"
#include "prompt.h"

namespace corvane::web {

// The information log: each line goes to the page as the window writes it.
class PageLog final : public CommandLog {
public:
    void stamped(const std::string& stamp, const std::string& text) override;
    void plain(const std::string& text) override;
    void dropped(const std::string& what) override;
};

// The window's message boxes, shown by the page.
class PagePrompt final : public Prompt {
public:
    void connectionMessage(const std::string& text) override;
    void warning(const std::string& text) override;
    void errorReport(const std::string& message) override;
};

// The page's clock: its local time, its millisecond counter and its waits,
// which go through the event loop so the page stays live.
class PageClock final : public CommandClock {
public:
    LocalTime now() override;
    int32_t tickCount() override;
    void sleepOneMillisecond() override;
    void handleWaitingMessages() override {}
};

}  // namespace corvane::web
