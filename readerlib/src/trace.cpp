/*
 * Formats a trace line in a stack buffer, or on the heap when it is too long, and hands it to the
 * sink in one write.
 */
#include "trace.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace reader {

void StdoutTraceSink::write(const char* bytes, size_t count)
{
    std::fwrite(bytes, 1, count, stdout);
    std::fflush(stdout);
}

void Trace::print(const char* format, ...) const
{
    if (!sink_) return;
    char line[256];
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (needed < 0) return;
    // The count leaves out the NUL: 255 characters fit, 256 do not.
    if (size_t(needed) < sizeof line) {
        sink_->write(line, size_t(needed));
        return;
    }
    std::vector<char> longer(size_t(needed) + 1);
    // The first pass used up args, so it must be started again.
    va_start(args, format);
    std::vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    sink_->write(longer.data(), size_t(needed));
}

}  // namespace reader
