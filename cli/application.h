// corvanectl's command line: parsing, choosing readers, running and
// reporting. main() hands it the process's streams; tests hand it strings.
#pragma once

#include <istream>
#include <optional>
#include <ostream>

namespace corvanectl {

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    int stopFd = -1;  // readable when apply --watch or scan shall end (Ctrl-C)
    // Called once apply --watch listens for readers, or scan for cards.
    void (*watching)(void*) = nullptr;
    void* watchingContext = nullptr;
    // Set when standard output is a terminal of this size: --all then shows
    // each reader's progress live.
    struct Terminal {
        unsigned columns = 80;
        unsigned rows = 24;
    };
    std::optional<Terminal> terminal;
};

// Runs one command line; returns the exit status.
int run(int argc, const char* const* argv, Streams& streams);

}  // namespace corvanectl
