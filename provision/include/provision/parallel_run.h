// Runs a piece of work for each of several readers, each in a thread of
// its own, and waits for all of them.
#pragma once

#include <cstddef>
#include <functional>

namespace provision {

// Calls work(0) ... work(count - 1) in parallel. A reader whose thread
// cannot be started (the process's thread limit) runs on this thread once
// the others are under way.
void runInParallel(size_t count, const std::function<void(size_t)>& work);

}  // namespace provision
