// open(), close() and their kin, defined in every program that holds a
// bench, so that threads opening and closing device nodes at once keep
// umockdev's table of emulated files whole (preload_file_table_guard.cpp).
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace sim {

// Whether umockdev's preload is loaded, whose table the guard keeps; the
// bench asks, which also links the guard into each program with a bench.
bool preloadFileTableGuarded();

// umockdev's threads, which never take the lock: the guarded open() of a
// node waits, lock held, for umockdev's thread to accept its connection.
// The bench names the threads its test bed started, and takes them back
// when it ends it.
void leavePreloadFileTableTo(pid_t thread);
void guardPreloadFileTableFrom(pid_t thread);

// Holds umockdev's table as the guard's open() and close() hold it, while it
// lives: an open() of a node or a close() on another thread waits meanwhile.
// Not needed: holds nothing.
class PreloadFileTableHeld {
public:
    explicit PreloadFileTableHeld(bool needed = true);
    ~PreloadFileTableHeld();
    PreloadFileTableHeld(const PreloadFileTableHeld&) = delete;
    PreloadFileTableHeld& operator=(const PreloadFileTableHeld&) = delete;

private:
    bool held_;
    sigset_t restore_{};
};

}  // namespace sim
