// Keeps exceptions from crossing a C export: a failure inside the library
// becomes the status -1 (the exchange failed).
#pragma once

#include <cstdint>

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

}  // namespace reader
