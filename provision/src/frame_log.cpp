/*
 * Writes log lines of local time, reader and text, with frames rendered as hex; frames and notes
 * both end in one locked write, so threads can share a log.
 */
#include "provision/frame_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace provision {

std::string hexBytes(std::span<const uint8_t> bytes, const char* separator)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        // Between bytes only: 0a and ff with ":" give "0a:ff", and no bytes give an empty text.
        if (i) text += separator;
        text += pair;
    }
    return text;
}

void FrameLog::frame(const std::string& reader, const char* direction,
                     std::span<const uint8_t> bytes)
{
    line(reader, std::string(direction) + " " + hexBytes(bytes));
}

void FrameLog::note(const std::string& reader, const std::string& text) { line(reader, text); }

void FrameLog::line(const std::string& reader, const std::string& text)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Only the part below a second, which strftime cannot print; 7 is padded to 007 below.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    char full[40];
    std::snprintf(full, sizeof full, "%s.%03d", stamp, int(millis));
    // Held for the whole line, so that lines from different threads do not mix.
    std::lock_guard lock(mutex_);
    out_ << full << ' ' << reader << ": " << text << '\n' << std::flush;
}

}  // namespace provision
