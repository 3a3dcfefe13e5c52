// Rows handed in by readers configured together are written together.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "batched_writes.h"

namespace {

using ledger::BatchedWrites;

void waitFor(const std::function<bool()>& condition)
{
    while (!condition()) std::this_thread::yield();
}

// While the first item is being written, the fifteen handed in meanwhile
// gather and go in one batch; every thread gets the outcome of its own item.
TEST(BatchedWrites, ItemsHandedInDuringAWriteGoInTheNextBatchTogether)
{
    std::vector<std::vector<int>> batches;
    std::atomic<bool> writing{false}, release{false};
    BatchedWrites<int, int> writes([&](const std::vector<int>& batch) {
        batches.push_back(batch);
        writing = true;
        waitFor([&] { return release.load(); });
        std::vector<int> outcomes;
        for (int item : batch) outcomes.push_back(item * 10);
        return outcomes;
    });

    constexpr int kThreads = 16;
    std::vector<int> outcomes(kThreads, -1);
    std::vector<std::thread> threads;
    threads.emplace_back([&] { outcomes[0] = writes.submit(0); });
    waitFor([&] { return writing.load(); });
    for (int i = 1; i < kThreads; ++i) threads.emplace_back([&, i] { outcomes[i] = writes.submit(i); });
    waitFor([&] { return writes.waiting() == kThreads - 1; });
    release = true;
    for (std::thread& thread : threads) thread.join();

    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], std::vector<int>{0});
    EXPECT_EQ(std::set<int>(batches[1].begin(), batches[1].end()).size(), size_t(kThreads - 1));
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(outcomes[i], i * 10) << "thread " << i;
}

// One thread alone writes at once, item by item.
TEST(BatchedWrites, AThreadAloneWritesEachItemAtOnce)
{
    int calls = 0;
    BatchedWrites<int, int> writes([&](const std::vector<int>& batch) {
        ++calls;
        return std::vector<int>(batch.size(), int(batch.size()));
    });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(writes.submit(i), 1);
    EXPECT_EQ(calls, 3);
}

}  // namespace
