// Writes that threads hand in one at a time, done together: while one
// thread writes a batch, the items of the others gather for the next one.
// Readers configured in parallel then wait for two or three commits of
// the database rather than one each, which on a disk that takes
// milliseconds to make a commit durable is most of what a ledger costs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ledger {

template <typename Item, typename Outcome>
class BatchedWrites {
public:
    // Writes a batch, oldest item first, and returns one outcome per item in
    // the same order. Called by one thread at a time; it must not throw.
    using Writer = std::function<std::vector<Outcome>(const std::vector<Item>&)>;

    explicit BatchedWrites(Writer write) : write_(std::move(write)) {}

    // Returns once the item is written, with its outcome.
    Outcome submit(Item item)
    {
        std::unique_lock lock(mutex_);
        const uint64_t ticket = firstWaiting_ + waiting_.size();
        waiting_.push_back(std::move(item));
        for (;;) {
            if (auto done = done_.find(ticket); done != done_.end()) {
                Outcome outcome = std::move(done->second);
                done_.erase(done);
                return outcome;
            }
            if (writing_) {
                changed_.wait(lock);
                continue;
            }
            // No one is writing: this thread writes everything waiting,
            // its own item among it.
            writing_ = true;
            std::vector<Item> batch = std::exchange(waiting_, {});
            const uint64_t first = std::exchange(firstWaiting_, firstWaiting_ + batch.size());
            lock.unlock();
            std::vector<Outcome> outcomes = write_(batch);
            lock.lock();
            for (size_t i = 0; i < outcomes.size(); ++i) done_.emplace(first + i, std::move(outcomes[i]));
            writing_ = false;
            changed_.notify_all();
        }
    }

    // Items handed in and not yet taken into a batch.
    size_t waiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

private:
    Writer write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Item> waiting_;   // items not yet taken into a batch
    uint64_t firstWaiting_ = 0;   // the ticket of waiting_.front()
    std::map<uint64_t, Outcome> done_;  // outcomes not yet taken by their threads
    bool writing_ = false;
};

}  // namespace ledger
