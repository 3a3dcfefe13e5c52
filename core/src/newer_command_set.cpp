// The eleven reader commands, in their four shapes.
#include "newer_command_set.h"

#include <cstring>

#include "frame.h"

namespace reader {

using namespace commands;

Status NewerCommandSet::setFeature(const uint8_t* report, size_t length)
{
    // A null pointer is accepted with length 0; the cleared buffer then goes out as a report of
    // zeros.
    if (length > kReportBufferSize || (length > 0 && !report)) return Error{Failure::BadArgument};
    std::memset(buffer_, 0, sizeof buffer_);
    if (length > 0) std::memcpy(buffer_, report, length);
    return sendReport(link_, {buffer_, transferLength()}, kTiming.failurePauseMs);
}

Result<std::span<const uint8_t>> NewerCommandSet::getFeature()
{
    // The buffer is not cleared first, because its first byte selects the report. The returned
    // span views buffer_, so the next command overwrites what it shows.
    const std::span<uint8_t> report(buffer_, transferLength());
    if (Status failed = fetchReport(link_, report, kTiming.failurePauseMs)) return std::move(*failed);
    return std::span<const uint8_t>(report);
}

Result<frame::Answer> NewerCommandSet::exchange(uint8_t code, std::span<const uint8_t> payload)
{
    // The reply is fetched into this same buffer, over the request. Clearing it first removes the
    // previous reply, which buildRequest would leave standing behind the new frame.
    std::memset(buffer_, 0, sizeof buffer_);
    frame::buildRequest(buffer_, code, payload);
    return transact(link_, buffer_, kTiming, [code](std::span<uint8_t> reply) -> Result<frame::Answer> {
        auto answer = frame::scanAnswer(reply);
        if (!answer) return Error{Failure::NoAnswer};
        // A request with code 0x0B must be answered with 0x8B. A whole frame with another code is
        // WrongAnswer, while NoAnswer means that no whole frame was found.
        if (answer->code != frame::responseCodeFor(code)) return Error{Failure::WrongAnswer};
        return std::move(*answer);
    });
}

Status NewerCommandSet::set(uint8_t code, std::span<const uint8_t> payload)
{
    const auto answer = exchange(code, payload);
    if (!answer) return answer.error();
    // Only the payload {0} counts as success; an empty payload, {1} and {0, 0} all give Refused.
    const bool acknowledged = answer->payload.size() == 1 && answer->payload[0] == kAcknowledged;
    if (!acknowledged) return Error{Failure::Refused};
    return std::nullopt;
}

Status NewerCommandSet::setList(uint8_t code, const uint8_t* codes, size_t count, const FormatTable& list)
{
    // Both limits are inclusive: a count equal to maxCount and a code equal to maxCode pass.
    if (count == 0 || count > list.maxCount) return Error{Failure::ArgumentOutOfRange};
    if (!codes) return Error{Failure::BadArgument};  // no list to read: refused, nothing sent
    // The whole list is checked before anything goes out.
    for (size_t i = 0; i < count; ++i)
        if (codes[i] > list.maxCode) return Error{Failure::CodeOutOfRange};
    return set(code, {codes, count});
}

Result<std::vector<uint8_t>> NewerCommandSet::getList(uint8_t code)
{
    auto answer = exchange(code, {});
    if (!answer) return answer.error();
    // Callers pass room for 26 bytes. A frame starting at byte 0, where the
    // report id belongs, fits 27 into the scanned bytes: refused unwritten.
    if (answer->payload.size() > kMaxListPayload) return Error{Failure::WrongAnswer};
    // An empty payload is accepted and gives an empty list. The answer is not const here, so its
    // payload can be moved out.
    return std::move(answer->payload);
}

Result<uint8_t> NewerCommandSet::getValue(uint8_t code)
{
    const auto answer = exchange(code, {});
    if (!answer) return answer.error();
    // This test also covers the index below: an empty payload never reaches payload[0].
    if (answer->payload.size() != 1) return Error{Failure::WrongAnswer};
    return answer->payload[0];
}

// The version goes through the list getter, so the 26-byte limit holds for it as well, and its
// bytes are returned uninterpreted.
Result<std::vector<uint8_t>> NewerCommandSet::version() { return getList(kGetVersion); }
Result<std::vector<uint8_t>> NewerCommandSet::idFormats() { return getList(kGetIDFormat); }
Result<std::vector<uint8_t>> NewerCommandSet::icFormats() { return getList(kGetICFormat); }
Result<std::vector<uint8_t>> NewerCommandSet::ic7Formats() { return getList(kGetIC7Format); }
Result<uint8_t> NewerCommandSet::enter() { return getValue(kGetEnter); }
Result<uint8_t> NewerCommandSet::mode() { return getValue(kGetMode); }

Status NewerCommandSet::setIdFormats(const uint8_t* codes, size_t count)
{
    // Each list setter pairs its command with its own table, whose maxCount and maxCode decide
    // what may be sent.
    return setList(kSetIDFormat, codes, count, formats::kId);
}

Status NewerCommandSet::setIcFormats(const uint8_t* codes, size_t count)
{
    return setList(kSetICFormat, codes, count, formats::kIc);
}

Status NewerCommandSet::setIc7Formats(const uint8_t* codes, size_t count)
{
    return setList(kSetIC7Format, codes, count, formats::kIc7);
}

Status NewerCommandSet::setEnter(uint8_t value)
{
    return set(kSetEnter, {&value, 1});
}

Status NewerCommandSet::setMode(uint8_t mode)
{
    if (!modes::isMode(mode)) return Error{Failure::ArgumentOutOfRange};
    return set(kSetMode, {&mode, 1});
}

}  // namespace reader
