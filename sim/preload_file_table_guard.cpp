// umockdev's preload keeps a table of the device nodes it emulates: open()
// adds the new descriptor once the file is open, close() takes it out, and
// each ioctl, read and write looks it up. Only the look-up takes a lock
// (its ioctl_lock); open() and close() change the table without one. Two
// threads opening nodes at once, as corvanectl --all does for each reader,
// can then write the same entry: one node's ioctls reach the plain file
// beneath ("Inappropriate ioctl for device") or another node's handler,
// and the lost entry's memory leaks. Every call that changes the table is
// made here, in the process that holds the bench, under that same lock,
// so the table is read and changed by one thread at a time. These
// definitions come before the preload's: the executable is searched first,
// and each calls on to the preload's own.
#include "preload_file_table_guard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {
namespace {

// The preload's lock, or null where no preload is loaded (no table then).
// A preload without it still gets its changes one at a time, by this one.
pthread_mutex_t* tableLock()
{
    static pthread_mutex_t* const lock = [] {
        static pthread_mutex_t own = PTHREAD_MUTEX_INITIALIZER;
        void* preload = dlopen("libumockdev-preload.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!preload) return static_cast<pthread_mutex_t*>(nullptr);
        auto* found = static_cast<pthread_mutex_t*>(dlsym(preload, "ioctl_lock"));
        dlclose(preload);
        return found ? found : &own;
    }();
    return lock;
}

// Holds the table's lock for one call, with signals held back as the
// preload holds them around its own locks: a handler that closes a file
// would otherwise wait for a lock its own thread holds.
class TableHeld {
public:
    explicit TableHeld(bool needed) : lock_(needed ? tableLock() : nullptr)
    {
        if (!lock_) return;
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &restore_);
        pthread_mutex_lock(lock_);
    }
    ~TableHeld()
    {
        if (!lock_) return;
        pthread_mutex_unlock(lock_);
        pthread_sigmask(SIG_SETMASK, &restore_, nullptr);
    }
    TableHeld(const TableHeld&) = delete;
    TableHeld& operator=(const TableHeld&) = delete;

private:
    pthread_mutex_t* lock_;
    sigset_t restore_{};
};

// The preload adds an entry for paths below /dev only; other opens (a FIFO
// that waits for its writer among them) go on without the lock.
bool mayEnterTable(const char* path)
{
    return path && strncmp(path, "/dev/", 5) == 0;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, unsigned)) : 0;
}

}  // namespace

bool preloadFileTableGuarded()
{
    return tableLock() != nullptr;
}

}  // namespace sim

using sim::mayEnterTable;
using sim::next;
using sim::TableHeld;

// Seen by the shared libraries too (hidapi, the shipped libraries opened by
// path), whatever the build's default visibility.
#define SEEN_BY_ALL __attribute__((visibility("default")))

extern "C" {

SEEN_BY_ALL int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = sim::modeArgument(flags, arguments);
    va_end(arguments);
    const TableHeld held(mayEnterTable(path));
    return real(path, flags, mode);
}

SEEN_BY_ALL int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = sim::modeArgument(flags, arguments);
    va_end(arguments);
    const TableHeld held(mayEnterTable(path));
    return real(path, flags, mode);
}

SEEN_BY_ALL int __open_2(const char* path, int flags)
{
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    const TableHeld held(mayEnterTable(path));
    return real(path, flags);
}

SEEN_BY_ALL int __open64_2(const char* path, int flags)
{
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    const TableHeld held(mayEnterTable(path));
    return real(path, flags);
}

SEEN_BY_ALL FILE* fopen(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    const TableHeld held(mayEnterTable(path));
    return real(path, mode);
}

SEEN_BY_ALL FILE* fopen64(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    const TableHeld held(mayEnterTable(path));
    return real(path, mode);
}

// A udev monitor's socket enters the preload's table of netlink sockets.
SEEN_BY_ALL int socket(int domain, int type, int protocol)
{
    static const auto real = next<int (*)(int, int, int)>("socket");
    const TableHeld held(domain == AF_NETLINK);
    return real(domain, type, protocol);
}

SEEN_BY_ALL int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    const TableHeld held(true);
    return real(fd);
}

SEEN_BY_ALL int fclose(FILE* stream)
{
    static const auto real = next<int (*)(FILE*)>("fclose");
    // What is buffered goes out first: a pipe's reader may need the lock
    // to go on reading.
    fflush(stream);
    const TableHeld held(true);
    return real(stream);
}

}  // extern "C"
