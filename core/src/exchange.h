// One exchange with a reader, for both command sets: the request standing
// in the report buffer goes out, the reader is given its time, the answer
// is fetched into the same buffer and decoded. The command sets differ only
// in the values: buffer size, waits and whether a refused answer pauses.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "discovery.h"
#include "hid_platform.h"
#include "observer.h"
#include "reader/error.h"

namespace reader {

// What a command set talks through: the open reader, the clock it waits
// on, and who watches the transfers.
struct Link {
    platform::HidPlatform& hid;
    const Connection& connection;
    Observer* observer = nullptr;

    void report(const TransferEvent& event) const
    {
        if (observer) observer->transfer(event);
    }
    void wait(uint32_t milliseconds) const;
};

struct ExchangeTiming {
    uint32_t answerWaitMs;          // between the request and fetching the answer
    uint32_t afterFetchWaitMs = 0;  // after fetching, before the answer is read
    uint32_t failurePauseMs;        // after a failed transfer
    bool pauseAfterRefusedAnswer;   // also after an answer the decoder refuses
};

// One feature report out, or in: reported to the observer, followed by the
// pause after a failure. The report is the reader's feature report length
// of the buffer (see Connection::transferLength).
Status sendReport(const Link& link, std::span<const uint8_t> report, uint32_t failurePauseMs);
Status fetchReport(const Link& link, std::span<uint8_t> report, uint32_t failurePauseMs);

// Whether a decoder refused the answer: its Result holds an error, or its
// Status is one.
inline bool refused(const Status& decoded)
{
    return decoded.has_value();
}
template <typename T>
bool refused(const Result<T>& decoded)
{
    return !decoded.ok();
}

// The exchange. decode(answer) gets the fetched bytes (it may rewrite them)
// and returns a Result<T> or a Status: an error refuses the answer.
template <typename Decode>
auto transact(const Link& link, std::span<uint8_t> buffer, const ExchangeTiming& timing, Decode&& decode)
    -> decltype(decode(buffer))
{
    const std::span<uint8_t> report = buffer.first(link.connection.transferLength(uint32_t(buffer.size())));
    if (Status failed = sendReport(link, report, timing.failurePauseMs)) return std::move(*failed);
    link.report({.kind = TransferKind::Wait, .milliseconds = timing.answerWaitMs});
    link.wait(timing.answerWaitMs);
    if (Status failed = fetchReport(link, report, timing.failurePauseMs)) return std::move(*failed);
    if (timing.afterFetchWaitMs) {
        link.report({.kind = TransferKind::Wait, .milliseconds = timing.afterFetchWaitMs});
        link.wait(timing.afterFetchWaitMs);
    }
    auto decoded = decode(report);
    if (refused(decoded) && timing.pauseAfterRefusedAnswer) link.wait(timing.failurePauseMs);
    return decoded;
}

}  // namespace reader
