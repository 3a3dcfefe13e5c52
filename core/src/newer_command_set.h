// The newer command set on one opened reader: the eleven commands, each a
// request in the 33-byte report buffer, a 200 ms wait and the answer
// scanned for its frame. Failures are errors with their reason; the reader
// library turns them into its statuses at its exports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "exchange.h"
#include "frame.h"
#include "reader/vocabulary.h"

// The reader's newer command set: one code per command, the answer carrying
// the code + 0x80. Reading commands have odd codes, writing commands even.
namespace reader::commands {

inline constexpr uint8_t kGetVersion = 0x01;
inline constexpr uint8_t kSetICFormat = 0x02;
inline constexpr uint8_t kGetICFormat = 0x03;
inline constexpr uint8_t kSetIC7Format = 0x04;
inline constexpr uint8_t kGetIC7Format = 0x05;
inline constexpr uint8_t kSetEnter = 0x06;
inline constexpr uint8_t kGetEnter = 0x07;
inline constexpr uint8_t kSetIDFormat = 0x08;
inline constexpr uint8_t kGetIDFormat = 0x09;
inline constexpr uint8_t kSetMode = 0x0A;
inline constexpr uint8_t kGetMode = 0x0B;

// The most a list getter hands back: the caller's buffer holds this many
// bytes. A frame scanned from byte 0 of the report (a reader answering
// without a report id) can carry one more; such an answer is refused.
inline constexpr uint8_t kMaxListPayload = 26;

// The reader's acknowledgement of a setting: one payload byte, 0.
inline constexpr uint8_t kAcknowledged = 0;

}  // namespace reader::commands

namespace reader {

class NewerCommandSet {
public:
    static constexpr uint32_t kReportBufferSize = 33;  // report id + 32 data bytes
    static constexpr ExchangeTiming kTiming{.answerWaitMs = 200,
                                            .failurePauseMs = 20,
                                            .pauseAfterRefusedAnswer = false};

    NewerCommandSet(platform::HidPlatform& hid, const Connection& connection)
        : link_{hid, connection}
    {
    }
    void setObserver(Observer* observer) { link_.observer = observer; }

    // Raw transfers over the open connection. A report is padded with
    // zeros to the reader's feature report length; one longer than the
    // buffer is refused (BadArgument) with nothing sent.
    Status setFeature(const uint8_t* report, size_t length);
    // Reads the report whose id stands first in the buffer: the id of the
    // last report sent or read, unless askForReport() changed it.
    Result<std::span<const uint8_t>> getFeature();
    void askForReport(uint8_t reportId) { buffer_[0] = reportId; }
    // The bytes one transfer moves: the reader's feature report length, at
    // most the buffer.
    size_t transferLength() const { return link_.connection.transferLength(kReportBufferSize); }

    // The list getters hand back at most commands::kMaxListPayload codes.
    Result<std::vector<uint8_t>> version();
    Result<std::vector<uint8_t>> idFormats();
    Result<std::vector<uint8_t>> icFormats();   // 4-byte UIDs
    Result<std::vector<uint8_t>> ic7Formats();  // 7-byte UIDs
    Result<uint8_t> enter();
    // The mode byte as the reader answered it, 0 included.
    Result<uint8_t> mode();
    // The list setters check the count (ArgumentOutOfRange), then that there
    // is a list (BadArgument), then every code (CodeOutOfRange), before
    // anything is sent.
    Status setIdFormats(const uint8_t* codes, size_t count);
    Status setIcFormats(const uint8_t* codes, size_t count);
    Status setIc7Formats(const uint8_t* codes, size_t count);
    Status setEnter(uint8_t value);
    Status setMode(uint8_t mode);  // a mode of the vocabulary, else ArgumentOutOfRange

private:
    Result<frame::Answer> exchange(uint8_t code, std::span<const uint8_t> payload);
    Status set(uint8_t code, std::span<const uint8_t> payload);
    Status setList(uint8_t code, const uint8_t* codes, size_t count, const FormatTable& list);
    Result<std::vector<uint8_t>> getList(uint8_t code);
    Result<uint8_t> getValue(uint8_t code);

    Link link_;
    uint8_t buffer_[kReportBufferSize] = {};
};

}  // namespace reader
