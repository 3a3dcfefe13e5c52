// Ctrl-C and SIGTERM during set and apply: the command takes them itself,
// so that the setting in flight is finished and read back before it stops.
#pragma once

#include <functional>
#include <thread>

#include "command.h"
#include "provision/apply.h"
#include "exit_status.h"

namespace corvanectl {

// Asks main() to turn the signals into the stop descriptor from now on;
// the check whether one came.
StopCheck takeInterrupts(Context& context);

// While it lives, says at once, from a thread of its own, that the stop
// descriptor became readable: the readers finish the setting in flight
// (the last read-back among them) before the command ends, and would
// leave the stop unanswered until then.
class StopAcknowledgement {
public:
    StopAcknowledgement(int stopFd, std::function<void()> acknowledge);
    ~StopAcknowledgement();
    StopAcknowledgement(const StopAcknowledgement&) = delete;
    StopAcknowledgement& operator=(const StopAcknowledgement&) = delete;

private:
    int ended_[2] = {-1, -1};  // written when the command is done
    std::thread watcher_;
};

}  // namespace corvanectl
