// Keeps exceptions from crossing a C export: a failure inside the library
// becomes the status -1 (the exchange failed).
#pragma once

#include <cstdint>
#include <mutex>

namespace reader {

template <typename Call>
int32_t guarded(Call&& call) noexcept
{
    try {
        return call();
    } catch (...) {
        return -1;
    }
}

// Runs one exported call on the library's process-wide state, holding the
// state's lock for the whole call, waits included: calls from several
// threads run one after the other and never share an exchange. stateOf
// makes the state on first use; it is never destroyed, so a host may still
// call in from an exit handler or a global destructor.
template <typename StateOf, typename Call>
int32_t serialised(StateOf&& stateOf, Call&& call) noexcept
{
    return guarded([&] {
        auto& state = stateOf();
        const std::lock_guard hold(state.lock);
        return call(state.library);
    });
}

}  // namespace reader
