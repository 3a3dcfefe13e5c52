// corvanectl's command line: parsing, choosing readers, running and
// reporting. main() hands it the process's streams; tests hand it strings.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include "exit_status.h"

namespace reader::platform {
class HidPlatform;
}

namespace corvanectl {

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    int stopFd = -1;  // readable once Ctrl-C or SIGTERM came, for the commands that take them
    // Called once a command takes Ctrl-C itself through stopFd: apply
    // --watch once it listens for readers, scan once it waits for cards,
    // set and apply as they begin.
    void (*watching)(void*) = nullptr;
    void* watchingContext = nullptr;
    // Set when standard output is a terminal of this size: --all then shows
    // each reader's progress live.
    struct Terminal {
        unsigned columns = 80;
        unsigned rows = 24;
    };
    std::optional<Terminal> terminal;
    // Set while --all's live display is on the terminal: lines for err
    // written at that time go through it, so the display stays whole.
    std::function<void(const std::function<void()>&)> aside;
    // The wall clock the station stamps its lines with; null: the system's.
    std::chrono::system_clock::time_point (*now)() = nullptr;
};

// Runs one command line; returns the exit status.
int run(int argc, const char* const* argv, Streams& streams);
// The same on the readers of this platform (the fuzz targets' fake machine).
int run(int argc, const char* const* argv, Streams& streams, reader::platform::HidPlatform& hid);

}  // namespace corvanectl
