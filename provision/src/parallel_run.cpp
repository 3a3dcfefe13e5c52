/*
 * Runs work for each index below count on a thread of its own, or on the caller's if none can be
 * started, and returns once all are done; work must not throw.
 */
#include "provision/parallel_run.h"

#include <system_error>
#include <thread>
#include <vector>

namespace provision {

void runInParallel(size_t count, const std::function<void(size_t)>& work)
{
    std::vector<std::thread> threads;
    std::vector<size_t> withoutThread;
    for (size_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back(work, i);
        } catch (const std::system_error&) {
            withoutThread.push_back(i);
        }
    }
    for (const size_t i : withoutThread) work(i);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace provision
