// The time the commands need: the stamp of their log lines, and the wait
// of "Set Mode" during which the window goes on handling its messages.
#pragma once

#include <cstdint>

#include "command_log.h"

namespace corvane {

class CommandClock {
public:
    virtual ~CommandClock() = default;
    virtual LocalTime now() = 0;
    // The millisecond tick counter, read as a signed 32-bit number.
    virtual int32_t tickCount() = 0;
    virtual void sleepOneMillisecond() = 0;
    // Handles every window message that is waiting; a button pressed during
    // a wait runs its command from here, nested.
    virtual void handleWaitingMessages() = 0;
};

// Waits about `milliseconds` while messages are handled. The body runs at
// least once; a counter gone below its start (its wrap, or the pass from
// the largest positive to the negative values) ends the wait early.
void waitProcessingMessages(CommandClock& clock, int32_t milliseconds);

}  // namespace corvane
