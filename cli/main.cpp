// corvanectl: the command-line program. Ctrl-C ends apply --watch, scan,
// set and apply through a pipe they poll (set and apply after the setting
// in flight, scan once it has let the reader's keyboard go); any other
// command it ends at once, as usual.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include "application.h"

namespace {

int stopPipe[2] = {-1, -1};
volatile sig_atomic_t watching = 0;

extern "C" void onInterrupt(int signalNumber)
{
    if (!watching) {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
}

// The terminal standard output writes to, if any, and its size.
std::optional<corvanectl::Streams::Terminal> outputTerminal()
{
    const char* type = std::getenv("TERM");
    if (!isatty(STDOUT_FILENO) || !type || !*type || std::strcmp(type, "dumb") == 0) return std::nullopt;
    corvanectl::Streams::Terminal terminal;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col && size.ws_row) {
        terminal.columns = size.ws_col;
        terminal.rows = size.ws_row;
    }
    return terminal;
}

}  // namespace

int main(int argc, char** argv)
{
    corvanectl::Streams streams{std::cin, std::cout, std::cerr};
    streams.terminal = outputTerminal();
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int signalNumber : {SIGINT, SIGTERM}) {
            // A signal the caller ignores (nohup, a background job) stays ignored.
            struct sigaction before {};
            if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
            sigaction(signalNumber, &action, nullptr);
        }
        streams.stopFd = stopPipe[0];
        streams.watching = [](void*) { watching = 1; };
    }
    try {
        return corvanectl::run(argc, argv, streams);
    } catch (const std::exception& error) {
        // Not expected (out of memory, say); a message rather than an abort.
        std::cerr << "corvanectl: " << error.what() << '\n';
        return 1;
    }
}
