/*
 * Builds request frames and finds answer frames in a reply report. Both directions use the same
 * XOR check: checkByte computes it over a whole payload, while scanAnswer gathers it byte by byte
 * as its state machine advances. Nothing is kept between calls.
 */
#include "frame.h"

#include <algorithm>

namespace reader::frame {

uint8_t checkByte(uint8_t code, std::span<const uint8_t> payload)
{
    // Code 0x02 with the single payload byte 0x01 gives 0x02 ^ 0x01 ^ 0x01 = 0x02.
    uint8_t check = uint8_t(code ^ uint8_t(payload.size()));
    for (uint8_t b : payload) check ^= b;
    return check;
}

size_t buildRequest(std::span<uint8_t> out, uint8_t code, std::span<const uint8_t> payload)
{
    const size_t size = kFramingBytes + payload.size();
    // The length field is one byte, so a frame can state at most 255 payload bytes.
    if (payload.size() > 0xFF || size > out.size()) return 0;
    out[kReportIdOffset] = kReportId;
    out[kStartOffset] = kStartByte;
    out[kCodeOffset] = code;
    out[kLengthOffset] = uint8_t(payload.size());
    std::copy(payload.begin(), payload.end(), out.begin() + kPayloadOffset);
    out[kPayloadOffset + payload.size()] = checkByte(code, payload);
    out[kPayloadOffset + payload.size() + 1] = kEndByte;
    return size;
}

std::optional<Answer> scanAnswer(std::span<const uint8_t> report)
{
    enum class State { Hunting, Code, Length, Payload, Check, End };
    State state = State::Hunting;
    Answer answer;
    uint8_t length = 0;
    uint8_t check = 0;
    const auto restart = [&] {
        state = State::Hunting;
        answer = {};
        check = 0;
    };
    // A frame starting at byte 1 has 31 bytes to fit in, five of them framing, so its payload can
    // be at most 26 bytes.
    const size_t end = std::min(report.size(), kScannedBytes);
    for (size_t i = 0; i < end; ++i) {
        const uint8_t b = report[i];
        switch (state) {
        case State::Hunting:
            // Bytes ahead of the start byte, such as a report id, are skipped.
            if (b == kStartByte) state = State::Code;
            break;
        case State::Code:
            answer.code = b;
            check ^= b;
            state = State::Length;
            break;
        case State::Length:
            length = b;
            check ^= b;
            // A length of 0 bypasses Payload, which would otherwise take the check byte as data.
            state = length != 0 ? State::Payload : State::Check;
            break;
        case State::Payload:
            answer.payload.push_back(b);
            check ^= b;
            if (answer.payload.size() >= length) state = State::Check;
            break;
        case State::Check:
            if (b == check)
                state = State::End;
            else
                restart();
            break;
        case State::End:
            if (b == kEndByte) return answer;
            restart();
            break;
        }
    }
    return std::nullopt;
}

}  // namespace reader::frame
