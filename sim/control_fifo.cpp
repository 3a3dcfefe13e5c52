/*
 * Runs control commands from a named pipe on a thread of its own. open() makes or takes the FIFO
 * and a second, private pipe that serves only to wake the thread. After start(), serve() waits on
 * both, gathers the FIFO's bytes into lines, passes each to runControlLine and writes the reply.
 * stop() puts a byte in the private pipe and joins the thread; the byte is never read back, so an
 * object serves one start().
 */
#include "control_fifo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace sim {
namespace {

// A longer line is no command; it is refused whole.
constexpr size_t kLongestLine = 4096;

void writeReply(std::FILE* replies, const ControlReply& reply)
{
    std::string_view text = reply.text;
    while (!text.empty()) {
        // Text without a final newline still gives a last line: find returns npos and the min
        // turns it into the rest of the text.
        const size_t end = std::min(text.find('\n'), text.size());
        // Written by its length: a NUL in it does not end the line early.
        std::fputs("reader-sim: ", replies);
        std::fwrite(text.data(), 1, end, replies);
        std::fputc('\n', replies);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    std::fflush(replies);
}

}  // namespace

std::variant<std::unique_ptr<ControlFifo>, Refusal> ControlFifo::open(const std::string& path)
{
    bool made = false;
    if (::mkfifo(path.c_str(), 0600) == 0) {
        made = true;
    } else if (errno != EEXIST) {
        return Refusal{"cannot make the control FIFO " + path + ": " + std::strerror(errno)};
    } else {
        struct stat status {};
        // An existing path is accepted only as a FIFO, since any other file would be read as if it
        // held commands.
        if (::stat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))
            return Refusal{"the control path " + path + " exists and is no FIFO"};
    }
    // Opened for writing too, so that a writer closing it (each echo from a
    // shell) never ends the input, and opening never waits for a writer.
    const int fifo = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    int stopPipe[2] = {-1, -1};
    if (fifo < 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0) {
        // The reason is taken before close and unlink, which may change errno.
        const std::string reason = std::strerror(errno);
        if (fifo >= 0) ::close(fifo);
        // A FIFO that was there before the call is left in place.
        if (made) ::unlink(path.c_str());
        return Refusal{"cannot open the control FIFO " + path + ": " + reason};
    }
    return std::unique_ptr<ControlFifo>(new ControlFifo(path, fifo, stopPipe, made));
}

ControlFifo::ControlFifo(std::string path, int fifo, int stopPipe[2], bool made)
    : path_(std::move(path)), fifo_(fifo), stopRead_(stopPipe[0]), stopWrite_(stopPipe[1]), made_(made)
{
}

ControlFifo::~ControlFifo()
{
    // The thread must have ended before the descriptors it polls are closed.
    stop();
    ::close(fifo_);
    ::close(stopRead_);
    ::close(stopWrite_);
    if (made_) ::unlink(path_.c_str());
}

void ControlFifo::start(ReaderRack& rack, std::FILE* replies)
{
    // The thread keeps using rack and replies, so both must live until stop() has returned.
    thread_ = std::thread([this, &rack, replies] { serve(rack, replies); });
}

void ControlFifo::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop(), and covers
    // an object never started.
    if (!thread_.joinable()) return;
    const char byte = 1;
    while (::write(stopWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void ControlFifo::serve(ReaderRack& rack, std::FILE* replies)
{
    std::string pending;
    bool overlong = false;  // the line under way is past kLongestLine: skipped to its end
    pollfd fds[2] = {{fifo_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked ahead of the FIFO, so input still waiting in it is left unread. Complete lines
        // from a chunk already read have all been run by then.
        if (fds[1].revents) return;
        char chunk[512];
        const ssize_t got = ::read(fifo_, chunk, sizeof chunk);
        // The descriptor does not block, so a read that finds nothing fails and the loop goes back
        // to waiting.
        if (got <= 0) continue;
        pending.append(chunk, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // The flag marks this text as the tail of a line whose start was thrown away; however
            // short, it must not run as a command.
            if (overlong || line.size() > kLongestLine) {
                overlong = false;
                writeReply(replies, {false, "a line of more than " + std::to_string(kLongestLine) +
                                                " characters is no command\n"});
                continue;
            }
            writeReply(replies, runControlLine(rack, line));
        }
        // What is left here has no newline yet. Dropping it bounds the memory a line can take:
        // with full chunks of 512 bytes, the ninth brings 4608 and clears it. The refusal is
        // written once, when the newline comes.
        if (pending.size() > kLongestLine) {
            overlong = true;
            pending.clear();
        }
    }
}

}  // namespace sim
