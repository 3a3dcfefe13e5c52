// umockdev's preload keeps a table of the device nodes it emulates: open()
// adds the new descriptor once the file is open, close() takes it out, and
// each ioctl, read and write looks it up. Only the look-up takes a lock;
// open() and close() change the table without one. Two threads opening
// nodes at once, as corvanectl --all does for each reader, could write the
// same entry: one node's ioctls then reached the plain file beneath
// ("Inappropriate ioctl for device") or another node's handler, and the
// lost entry's memory leaked. Here every open() of a node and every close()
// is made one at a time, under a lock of the bench's. These definitions come
// before the preload's (the executable is searched first) and call on to it.
//
// Not the preload's own lock: an open() waits, lock held, for umockdev's
// thread to accept its connection to the node's handler, and that thread
// takes the preload's lock for each write to its sockets.
//
// Built twice: into every program with a bench, and as reader-sim's preload
// (libreader-sim-preload.so), which reader-sim puts ahead of umockdev's in
// its program's LD_PRELOAD. umockdev's threads live in the bench's process:
// in reader-sim's program, none is named and none is left out of the lock.
#include "preload_file_table_guard.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iterator>

namespace sim {
namespace {

pthread_mutex_t tableLock = PTHREAD_MUTEX_INITIALIZER;

// umockdev's threads never take the lock, for the open() above may hold it
// while waiting for them. They open no node, and what they close (their
// own sockets) never entered the table.
constexpr size_t kMostUmockdevThreads = 64;
std::atomic<pid_t> umockdevThreads[kMostUmockdevThreads];

bool onUmockdevThread()
{
    thread_local const pid_t self = gettid();
    for (const std::atomic<pid_t>& thread : umockdevThreads)
        if (thread.load(std::memory_order_relaxed) == self) return true;
    return false;
}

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

// A child forked while another thread held a lock has the lock held for
// good, with no thread left to give it back: its first open() of a node,
// ioctl() or redirected path would wait forever. umockdev's preload before
// 0.19.6 (Debian 12 has 0.17) leaves its two pthread mutexes so, exported
// as trap_path_lock (around each path it redirects) and ioctl_lock (around
// each look-up in its table); 0.19.6 resets them itself after fork, and a
// second reset does no harm. The child has one thread, so unlocked locks
// are right for it, the guard's own among them. umockdev's are looked up,
// not linked: a later preload may drop or change them, and each is reset
// only while it has a pthread mutex's size.
constexpr const char* kUmockdevLocks[] = {"trap_path_lock", "ioctl_lock"};
pthread_mutex_t* umockdevLocks[std::size(kUmockdevLocks)];

pthread_mutex_t* umockdevLock(const char* name)
{
    void* lock = dlsym(RTLD_DEFAULT, name);
    Dl_info object;
    void* symbol = nullptr;
    if (!lock || !dladdr1(lock, &object, &symbol, RTLD_DL_SYMENT) || !symbol ||
        static_cast<const ElfW(Sym)*>(symbol)->st_size != sizeof(pthread_mutex_t))
        return nullptr;
    return static_cast<pthread_mutex_t*>(lock);
}

void unlockInTheChild()
{
    static const pthread_mutex_t unlocked = PTHREAD_MUTEX_INITIALIZER;
    tableLock = unlocked;
    for (pthread_mutex_t* lock : umockdevLocks)
        if (lock) *lock = unlocked;
}

__attribute__((constructor)) void unlockInForkedChildren()
{
    for (size_t i = 0; i < std::size(kUmockdevLocks); ++i) umockdevLocks[i] = umockdevLock(kUmockdevLocks[i]);
    if (const int error = pthread_atfork(nullptr, nullptr, unlockInTheChild)) {
        fprintf(stderr, "the umockdev bench: cannot reset its locks after fork: %s\n", strerror(error));
        abort();
    }
}

}  // namespace

void leavePreloadFileTableTo(pid_t thread)
{
    for (std::atomic<pid_t>& slot : umockdevThreads) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, thread)) return;
    }
    fprintf(stderr, "the umockdev bench: more than %zu umockdev threads\n", kMostUmockdevThreads);
    abort();
}

void guardPreloadFileTableFrom(pid_t thread)
{
    for (std::atomic<pid_t>& slot : umockdevThreads) {
        pid_t held = thread;
        slot.compare_exchange_strong(held, 0);
    }
}

bool preloadFileTableGuarded()
{
    void* preload = dlopen("libumockdev-preload.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (preload) dlclose(preload);
    return preload != nullptr;
}

// Signals are held back as the preload holds them around its own locks: a
// handler that closes a file would otherwise wait for a lock its own thread
// holds.
PreloadFileTableHeld::PreloadFileTableHeld(bool needed) : held_(needed && !onUmockdevThread())
{
    if (!held_) return;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &restore_);
    pthread_mutex_lock(&tableLock);
}

PreloadFileTableHeld::~PreloadFileTableHeld()
{
    if (!held_) return;
    pthread_mutex_unlock(&tableLock);
    pthread_sigmask(SIG_SETMASK, &restore_, nullptr);
}

}  // namespace sim

using sim::mayEnterTable;
using sim::next;
using TableHeld = sim::PreloadFileTableHeld;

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

SEEN_BY_ALL int __open_2(const char* path, int flags)
{
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    const TableHeld held(mayEnterTable(path));
    return real(path, flags);
}

SEEN_BY_ALL FILE* fopen(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    const TableHeld held(mayEnterTable(path));
    return real(path, mode);
}

// Where off_t is 64 bits wide, as on every machine the bench runs on, the
// 64-bit names are the same calls.
static_assert(sizeof(off_t) == 8, "open64() differs from open() here");
SEEN_BY_ALL int open64(const char* path, int flags, ...) __attribute__((alias("open")));
SEEN_BY_ALL int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));
SEEN_BY_ALL FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));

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
