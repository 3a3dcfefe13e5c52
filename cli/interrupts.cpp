#include "interrupts.h"

#include <poll.h>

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

}  // namespace corvanectl
