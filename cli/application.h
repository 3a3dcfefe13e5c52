// corvanectl's command line: parsing, choosing readers, running and
// reporting. main() hands it the process's streams; tests hand it strings.
#pragma once

#include <istream>
#include <ostream>

namespace corvanectl {

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    int stopFd = -1;  // readable when apply --watch shall end (Ctrl-C)
    // Called once apply --watch listens for readers (tests).
    void (*watching)(void*) = nullptr;
    void* watchingContext = nullptr;
};

// Runs one command line; returns the exit status.
int run(int argc, const char* const* argv, Streams& streams);

}  // namespace corvanectl
