/*
 * Carries out the older command set through one shared exchange, which builds the frame, runs
 * transact and hands the decoded answer to a small lambda for the command. Each lambda tests the
 * answer's shape and either extracts the value or refuses it as WrongAnswer; transfer errors are
 * returned by transact before any decoding. One report buffer serves request and reply, so
 * commands on one object must not overlap.
 */
#include "older_command_set.h"

#include <algorithm>
#include <cstring>

#include "frame.h"

namespace reader {

using namespace lf;

namespace {

Error wrongAnswer()
{
    return Error{Failure::WrongAnswer};
}

}  // namespace

// The return type is deduced, so this definition has to stand above the methods that call it.
template <typename Decode>
auto OlderCommandSet::exchange(uint8_t code, std::span<const uint8_t> payload, uint32_t afterFetchWaitMs,
                               Decode&& decode)
{
    std::memset(buffer_, 0, sizeof buffer_);
    frame::buildRequest(buffer_, code, payload);
    // A copy, because the wait after the fetch differs between commands.
    ExchangeTiming timing = kTiming;
    timing.afterFetchWaitMs = afterFetchWaitMs;
    const uint8_t response = frame::responseCodeFor(code);
    return transact(link_, buffer_, timing, [&](std::span<uint8_t> reply) {
        // The decoded answer is a temporary that ends with this statement, so the decoders return
        // copies of what they need.
        return decode(decodeAnswer(reply, reply.size()), response);
    });
}

Status OlderCommandSet::setValue(uint8_t code, uint8_t value)
{
    // For setMode(1) the request carries code 0x23 and payload 0x01, and the response code to
    // match is 0xA3.
    return exchange(code, {&value, 1}, 0, [](const Answer& answer, uint8_t response) -> Status {
        if (!isStatusAnswer(answer, response)) return wrongAnswer();
        return std::nullopt;
    });
}

Result<uint8_t> OlderCommandSet::getValue(uint8_t code)
{
    return exchange(code, {}, 0, [](const Answer& answer, uint8_t response) -> Result<uint8_t> {
        const auto value = oneByteAnswer(answer, response);
        if (!value) return wrongAnswer();
        return *value;
    });
}

Result<std::vector<uint8_t>> OlderCommandSet::version()
{
    return exchange(kGetVersion, {}, 0,
                    [](const Answer& answer, uint8_t response) -> Result<std::vector<uint8_t>> {
                        const auto payload = countedAnswer(answer, response);
                        if (!payload) return wrongAnswer();
                        return std::vector<uint8_t>(payload->begin(), payload->end());
                    });
}

// These code names come from lf; the newer set has the same names with other numbers, such as 0x24
// here and 0x0B there for kGetMode.
Result<uint8_t> OlderCommandSet::idFormat() { return getValue(kGetIDFormat); }
Result<uint8_t> OlderCommandSet::icFormat() { return getValue(kGetICFormat); }
Result<uint8_t> OlderCommandSet::ic7Format() { return getValue(kGetIC7Format); }
Result<uint8_t> OlderCommandSet::mode() { return getValue(kGetMode); }
Status OlderCommandSet::setIdFormat(uint8_t code) { return setValue(kSetIDFormat, code); }
Status OlderCommandSet::setIcFormat(uint8_t code) { return setValue(kSetICFormat, code); }
Status OlderCommandSet::setIc7Format(uint8_t code) { return setValue(kSetIC7Format, code); }
Status OlderCommandSet::setEndFormat(uint8_t code) { return setValue(kSetEndFormat, code); }
Status OlderCommandSet::setMode(uint8_t mode) { return setValue(kSetMode, mode); }

Status OlderCommandSet::writeData(const DataBlock& block)
{
    return exchange(kWriteData, block, 0, [](const Answer& answer, uint8_t response) -> Status {
        if (!isStatusAnswer(answer, response)) return wrongAnswer();
        return std::nullopt;
    });
}

Result<OlderCommandSet::DataBlock> OlderCommandSet::readData()
{
    // Only this command asks for a wait between fetching and decoding; the others pass 0, and
    // transact then skips that wait and its event.
    return exchange(kReadData, {}, kReadDataExtraWaitMs,
                    [](const Answer& answer, uint8_t response) -> Result<DataBlock> {
                        const auto payload = blockAnswer(answer, response);
                        if (!payload) return wrongAnswer();
                        DataBlock block{};
                        // Relies on blockAnswer accepting no payload shorter than kDataBlockSize.
                        std::copy_n(payload->begin(), kDataBlockSize, block.begin());
                        return block;
                    });
}

}  // namespace reader
