// The older command set on one opened reader: the ten settings and the
// 20-byte data block. Each command is one request in the 256-byte report
// buffer, a 250 ms wait, the answer fetched (50 ms more for the data
// block) and checked at fixed places; 20 ms pause after any failure.
//
// Its "IC format 2" is one value, the older set's own setting for 7-byte
// UIDs, not the newer set's list of them. Opening the reader around each
// command is the LF library's own policy and stays in it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "answer_decoding.h"
#include "exchange.h"
#include "lf_command_set.h"

namespace reader {

class OlderCommandSet {
public:
    static constexpr uint32_t kReportBufferSize = 256;
    static constexpr uint32_t kReadDataExtraWaitMs = 50;
    static constexpr ExchangeTiming kTiming{.answerWaitMs = 250,
                                            .failurePauseMs = 20,
                                            .pauseAfterRefusedAnswer = true};
    using DataBlock = std::array<uint8_t, lf::kDataBlockSize>;

    OlderCommandSet(platform::HidPlatform& hid, const Connection& connection)
        : link_{hid, connection}
    {
    }
    void setObserver(Observer* observer) { link_.observer = observer; }

    Result<std::vector<uint8_t>> version();
    Result<uint8_t> idFormat();
    Result<uint8_t> icFormat();
    Result<uint8_t> ic7Format();
    Result<uint8_t> mode();
    Status setIdFormat(uint8_t code);
    Status setIcFormat(uint8_t code);
    Status setIc7Format(uint8_t code);
    Status setEndFormat(uint8_t code);
    Status setMode(uint8_t mode);
    Status writeData(const DataBlock& block);
    Result<DataBlock> readData();

    // The report buffer, shared with the LF library's raw transfers.
    std::span<uint8_t, kReportBufferSize> reportBuffer() { return buffer_; }
    const Link& link() const { return link_; }

private:
    template <typename Decode>
    auto exchange(uint8_t code, std::span<const uint8_t> payload, uint32_t afterFetchWaitMs,
                  Decode&& decode);
    Status setValue(uint8_t code, uint8_t value);
    Result<uint8_t> getValue(uint8_t code);

    Link link_;
    uint8_t buffer_[kReportBufferSize] = {};
};

}  // namespace reader
