// umockdev's preload changes its table of emulated files in open() and
// close() without a lock; two threads opening readers' nodes at once lost
// an entry, and that node's ioctls failed with "Inappropriate ioctl for
// device". The bench's guard makes those calls one at a time: while the
// table is held, a thread that opens a node or closes a descriptor waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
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

// The system call thread tid waits in (from /proc), or -1 while it runs.
// Read with bare system calls: the guard's close() would wait for the table
// the test holds.
long waitingIn(pid_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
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

}  // namespace
