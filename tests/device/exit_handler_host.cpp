// A host program that calls a reader library late in its life: from an exit
// handler and from a global object's destructor, both set up before its
// first call into the library, while the reader is open on a umockdev bench.
//
//   umockdev-wrapper exit_handler_host path/to/libreader.so
//
// Exits 0 when every late call did its work; 77 when the bench cannot run
// on this host (udevd running).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "umockdev_bench.h"

namespace {

constexpr int kLateCallFailed = 3;

int32_t (*devOpen)() = nullptr;
void (*devClose)() = nullptr;

// Outlives every exit handler: the reader must still answer them.
sim::ReaderBench* bench = nullptr;
sim::VirtualReader* virtualReader = nullptr;

// Made before main, so destroyed after the exit handler below.
struct ClosesWhenDestroyed {
    ~ClosesWhenDestroyed()
    {
        if (devClose) devClose();
    }
} closesWhenDestroyed;

void closeAndReopenAtExit()
{
    if (!devOpen || !devClose) return;  // main ended before loading the library
    devClose();
    // The library still finds and opens the reader, and leaves it open
    // for the global object to close.
    if (devOpen() != 0) {
        std::fputs("DevOpen from the exit handler failed\n", stderr);
        _exit(kLateCallFailed);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: exit_handler_host LIBRARY\n", stderr);
        return 2;
    }
    // Registered before the first call into the library.
    std::atexit(closeAndReopenAtExit);

    bench = new sim::ReaderBench;
    if (!bench->usable()) return 2;
    virtualReader = new sim::VirtualReader;
    bench->add({.reader = virtualReader});

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    devOpen = reinterpret_cast<int32_t (*)()>(dlsym(library, "DevOpen"));
    devClose = reinterpret_cast<void (*)()>(dlsym(library, "DevClose"));
    if (!devOpen || !devClose) return 2;

    if (devOpen() != 0) {
        std::fputs("DevOpen failed\n", stderr);
        return 2;
    }
    return 0;
}
