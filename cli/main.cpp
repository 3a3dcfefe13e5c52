// corvanectl: the command-line program. Ctrl-C ends apply --watch through
// a pipe the watch loop polls.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "application.h"

namespace {

int stopPipe[2] = {-1, -1};

extern "C" void onInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    corvanectl::Streams streams{std::cin, std::cout, std::cerr};
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        streams.stopFd = stopPipe[0];
    }
    return corvanectl::run(argc, argv, streams);
}
