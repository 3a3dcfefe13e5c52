// Progress lines of the reader library on the process's standard output.
//
// The library's trace is part of its observable behaviour: technicians read
// it to see how the search went. Lines are written through a sink so tests
// can capture the exact bytes; a Trace without a sink writes nothing.
#pragma once

#include <cstddef>
#include <string>

namespace reader {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void write(const char* bytes, size_t count) = 0;
};

// Writes to the C run time's standard output and flushes each line, so the
// trace interleaves with the host program's own output as it happens.
class StdoutTraceSink final : public TraceSink {
public:
    void write(const char* bytes, size_t count) override;
};

// Collects the trace in memory (tests, diagnostics).
class StringTraceSink final : public TraceSink {
public:
    void write(const char* bytes, size_t count) override { text.append(bytes, count); }
    std::string text;
};

class Trace {
public:
    explicit Trace(TraceSink* sink = nullptr) : sink_(sink) {}
    void print(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    TraceSink* sink_;
};

// Lines with Chinese words, as GBK (code page 936) bytes.
namespace gbk {
inline constexpr char kOutOfMemory[] = "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3!\r\n";  // out of memory!
inline constexpr char kReopenSucceeded[] =
    "\xD6\xD8\xD0\xC2\xB7\xC3\xCE\xCA\xB4\xF2\xBF\xAA\xC9\xE8\xB1\xB8\xB3\xC9\xB9\xA6\r\n";
inline constexpr char kReopenFailed[] =
    "\xD6\xD8\xD0\xC2\xB7\xC3\xCE\xCA\xB4\xF2\xBF\xAA\xC9\xE8\xB1\xB8\xCA\xA7\xB0\xDC\r\n";
inline constexpr char kDeviceFound[] = "\r\n\xC9\xE8\xB1\xB8\xD2\xD1\xBE\xAD\xD5\xD2\xB5\xBD\r\n";
}  // namespace gbk

// "memory requested: %d" with a full-width colon; a macro so that printf
// checks its argument.
#define GBK_MEMORY_REQUESTED_FORMAT "\xC9\xEA\xC7\xEB\xC4\xDA\xB4\xE6\xA3\xBA %d \r\n"

}  // namespace reader
