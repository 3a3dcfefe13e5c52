/*
 * Puts a pipe and a converting thread between standard output and the terminal for as long as the
 * trace object lives. The constructor swaps the descriptor, the thread reads chunks, converts and
 * writes them, and the destructor swaps back and waits for the thread. If a step of the setup
 * fails, output stays directly on the terminal.
 */
#include "terminal_trace.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace corvane {
namespace {

bool utf8Terminal()
{
    if (isatty(STDOUT_FILENO) != 1) return false;
    // A program starts in the "C" locale; the character set asked for next is the user's only
    // after this call.
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return utf8;
}

void writeAll(int fd, const std::string& bytes)
{
    // A write may take only part of the bytes, so it is repeated from where it stopped.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace

std::string GbkToUtf8::convert(const std::string& piece)
{
    std::string in = held_ + piece;
    held_.clear();
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == iconv_t(-1)) return in;
    std::string utf8;
    char* next = in.data();
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(converter, &next, &left, &out, &outLeft);
        utf8.append(buffer, size_t(out - buffer));
        // E2BIG means the buffer is full, not that the input is bad; the next round goes on with
        // an empty one.
        if (result != size_t(-1) || errno == E2BIG) continue;
        if (errno == EINVAL) {  // cut at the piece's end
            // If a piece ends in D6 and the next begins with D0, D6 waits here and both convert as
            // one character.
            held_.assign(next, left);
            break;
        }
        utf8 += *next++;  // not GBK: passed on as it is
        --left;
    }
    iconv_close(converter);
    return utf8;
}

std::string GbkToUtf8::rest()
{
    std::string held;
    held.swap(held_);
    return held;
}

TerminalTrace::TerminalTrace()
{
    if (!utf8Terminal()) return;
    int ends[2];
    if (::pipe(ends) != 0) return;
    // Text still buffered from before must leave now, or it would go through the pipe.
    std::fflush(stdout);
    terminal_ = ::dup(STDOUT_FILENO);
    if (terminal_ < 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) {
        if (terminal_ >= 0) ::close(terminal_);
        terminal_ = -1;
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    ::close(ends[1]);
    const int readEnd = ends[0];
    const int terminal = terminal_;
    // The descriptors are captured by value, so the thread shares no member with the object.
    converter_ = std::thread([readEnd, terminal] {
        GbkToUtf8 conversion;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(readEnd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            writeAll(terminal, conversion.convert(std::string(chunk, size_t(n))));
        }
        writeAll(terminal, conversion.rest());
        ::close(readEnd);
    });
}

TerminalTrace::~TerminalTrace()
{
    if (terminal_ < 0) return;
    std::fflush(stdout);
    // Standard output back on the terminal closes the pipe's last writer:
    // the converter reads to the end and stops.
    ::dup2(terminal_, STDOUT_FILENO);
    // Joined before the terminal descriptor is closed, because the thread writes its last bytes
    // there.
    converter_.join();
    ::close(terminal_);
}

}  // namespace corvane
