// umockdev's preload changes its table of emulated files in open() and
// close() without a lock; two threads opening readers' nodes at once lost
// an entry, and that node's ioctls failed with "Inappropriate ioctl for
// device". The bench's guard makes those calls one at a time: while the
// table is held, a thread that opens a node or closes a descriptor waits.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "preload_file_table_guard.h"
#include "umockdev_bench.h"

namespace {

// The system call thread or process tid waits in (from /proc), or -1 while
// it runs.
// Read with bare system calls: the guard's close() would wait for the table
// the test holds.
long waitingIn(pid_t tid)
{
    const std::string path = "/proc/" + std::to_string(tid) + "/syscall";
    const long fd = syscall(SYS_openat, AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[64] = {};
    const long count = syscall(SYS_read, fd, text, sizeof text - 1);
    syscall(SYS_close, fd);
    if (count <= 0 || text[0] < '0' || text[0] > '9') return -1;  // "running"
    return std::strtol(text, nullptr, 10);
}

TEST(PreloadTable, OpeningOrClosingANodeWaitsWhileTheTableIsInUse)
{
    sim::ReaderBench bench;
    ASSERT_TRUE(bench.usable()) << "run under umockdev-wrapper";
    const std::string node = bench.node(bench.add({}));

    int opened = -1;
    const struct {
        const char* call;
        std::function<void()> run;
    } cases[] = {
        {"open", [&] { opened = ::open(node.c_str(), O_RDWR | O_CLOEXEC); }},
        {"close", [&] { ::close(opened); }},
    };
    for (const auto& [call, run] : cases) {
        std::atomic<pid_t> caller{0};
        std::atomic<bool> returned{false};
        std::optional<sim::PreloadFileTableHeld> held(std::in_place);
        std::thread thread([&] {
            caller = pid_t(syscall(SYS_gettid));
            run();
            returned = true;
        });
        // Until the call returned, or waits for the table the test holds.
        while (!returned && (caller == 0 || waitingIn(caller) != SYS_futex)) std::this_thread::yield();
        const bool returnedWhileHeld = returned;
        held.reset();
        thread.join();
        EXPECT_FALSE(returnedWhileHeld) << call << " changed the table while it was in use";
    }
}

// umockdev's preload before 0.19.6 hands a forked child its locks as they
// were: one held by another thread at fork() stayed held in the child, which
// then waited forever at its first open() or ioctl(). The guard unlocks them,
// and its own lock, in the child. The test holds each lock while it forks;
// the child must take it and end, never wait for it.
TEST(PreloadTable, AChildForkedWhileALockIsHeldCanTakeIt)
{
    pthread_mutex_t* umockdevLocks[2] = {};
    const char* names[2] = {"trap_path_lock", "ioctl_lock"};
    for (int i = 0; i < 2; ++i) {
        umockdevLocks[i] = static_cast<pthread_mutex_t*>(dlsym(RTLD_DEFAULT, names[i]));
        ASSERT_NE(umockdevLocks[i], nullptr) << "umockdev's preload exports no " << names[i]
                                             << "; run under umockdev-wrapper";
    }
    std::optional<sim::PreloadFileTableHeld> table;
    const struct {
        const char* lock;
        std::function<void()> hold, release, takeInTheChild;
    } cases[] = {
        {names[0], [&] { pthread_mutex_lock(umockdevLocks[0]); }, [&] { pthread_mutex_unlock(umockdevLocks[0]); },
         [&] { pthread_mutex_lock(umockdevLocks[0]); }},
        {names[1], [&] { pthread_mutex_lock(umockdevLocks[1]); }, [&] { pthread_mutex_unlock(umockdevLocks[1]); },
         [&] { pthread_mutex_lock(umockdevLocks[1]); }},
        {"the guard's table", [&] { table.emplace(); }, [&] { table.reset(); }, [] { ::close(-1); }},
    };
    for (const auto& [lock, hold, release, takeInTheChild] : cases) {
        hold();
        const pid_t child = fork();
        if (child == 0) {
            takeInTheChild();
            _exit(0);
        }
        release();
        ASSERT_GT(child, 0) << "fork";
        // Until the child ended, or waits for the lock for good.
        int status = -1;
        bool waited = false;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (waitingIn(child) == SYS_futex) {
                waited = true;
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::yield();
        }
        EXPECT_FALSE(waited) << "a child forked while " << lock << " was held waits for it";
    }
}

}  // namespace
