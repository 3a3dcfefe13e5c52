#include "interrupts.h"
#include "exit_status.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace corvanectl {

StopCheck takeInterrupts(Context& context)
{
    const int stopFd = context.io.stopFd;
    if (stopFd < 0) return {};
    if (context.io.watching) context.io.watching(context.io.watchingContext);
    // Looked at, never read: every reader's thread sees the same signal.
    return [stopFd] {
        pollfd stop = {stopFd, POLLIN, 0};
        return ::poll(&stop, 1, 0) > 0 && (stop.revents & (POLLIN | POLLHUP));
    };
}

StopAcknowledgement::StopAcknowledgement(int stopFd, std::function<void()> acknowledge)
{
    if (stopFd < 0 || ::pipe2(ended_, O_CLOEXEC) != 0) return;
    watcher_ = std::thread([this, stopFd, acknowledge = std::move(acknowledge)] {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {ended_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
        }
        // A stop that came before the end is answered, even when both came.
        if (fds[0].revents & (POLLIN | POLLHUP)) acknowledge();
    });
}

StopAcknowledgement::~StopAcknowledgement()
{
    if (watcher_.joinable()) {
        [[maybe_unused]] const ssize_t written = ::write(ended_[1], "", 1);
        watcher_.join();
    }
    for (const int descriptor : ended_)
        if (descriptor >= 0) ::close(descriptor);
}

}  // namespace corvanectl
