// What -v writes on standard error: every frame sent and received in hex
// and the search's decisions, each line with a time stamp and the reader's
// node. Safe to use from several readers' threads at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <span>
#include <string>

namespace provision {

class FrameLog {
public:
    explicit FrameLog(std::ostream& out) : out_(out) {}

    void frame(const std::string& reader, const char* direction, std::span<const uint8_t> bytes);
    void note(const std::string& reader, const std::string& text);

private:
    void line(const std::string& reader, const std::string& text);
    std::ostream& out_;
    std::mutex mutex_;
};

std::string hexBytes(std::span<const uint8_t> bytes, const char* separator = " ");

}  // namespace provision
