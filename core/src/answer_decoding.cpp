#include "answer_decoding.h"

#include <algorithm>

#include "frame.h"
#include "lf_command_set.h"

namespace reader::lf {
namespace {

// Upper-case hex digits only: the reader never sends lower case.
std::optional<uint8_t> hexValue(uint8_t c)
{
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
    return std::nullopt;
}

// The XOR of positions first..last, if all lie within the answer.
std::optional<uint8_t> xorOf(const Answer& answer, size_t first, size_t last)
{
    uint8_t check = 0;
    for (size_t i = first; i <= last; ++i) {
        const auto b = answer.at(i);
        if (!b) return std::nullopt;
        check ^= *b;
    }
    return check;
}

// A5 R L, L payload bytes, a check byte over R, L and the payload, 5A.
std::optional<std::span<const uint8_t>> framedPayload(const Answer& answer, uint8_t responseCode,
                                                       std::optional<uint8_t> requiredLength)
{
    if (!answer.is(0, frame::kStartByte) || !answer.is(1, responseCode)) return std::nullopt;
    const auto length = answer.at(2);
    if (!length || (requiredLength && *length != *requiredLength)) return std::nullopt;
    const size_t n = *length;
    if (!answer.is(4 + n, frame::kEndByte)) return std::nullopt;
    const auto check = xorOf(answer, 1, 2 + n);
    if (!check || !answer.is(3 + n, *check)) return std::nullopt;
    return std::span<const uint8_t>(answer.bytes() + 3, n);
}

}  // namespace

Answer decodeAnswer(std::span<uint8_t> report, size_t fetchedLength)
{
    fetchedLength = std::min(fetchedLength, report.size());
    const Answer asFetched(report.data(), fetchedLength);
    if (!asFetched.is(0, kHexTextReportId) || !asFetched.is(2, kHexTextMarker)) return asFetched;

    const size_t digits = uint8_t(report[1] - kHexTextHeader);
    if (digits % 2 != 0) return asFetched;
    for (size_t i = 0; i < digits; ++i) {
        const auto c = asFetched.at(kHexTextHeader + i);
        if (!c || !hexValue(*c)) return asFetched;
    }
    // Each byte is written at half the offset of its digits, so no digit
    // is overwritten before it is read.
    for (size_t i = 0; i < digits; i += 2) {
        const uint8_t high = *hexValue(report[kHexTextHeader + i]);
        const uint8_t low = *hexValue(report[kHexTextHeader + i + 1]);
        report[i / 2] = uint8_t(high * 16 + low);
    }
    return Answer(report.data(), digits / 2);
}

bool isStatusAnswer(const Answer& answer, uint8_t responseCode)
{
    return answer.is(0, frame::kStartByte) && answer.is(1, responseCode) && answer.is(2, 0x00) &&
           answer.is(3, responseCode) && answer.is(4, frame::kEndByte);
}

std::optional<uint8_t> oneByteAnswer(const Answer& answer, uint8_t responseCode)
{
    const auto payload = framedPayload(answer, responseCode, 1);
    if (!payload) return std::nullopt;
    return (*payload)[0];
}

std::optional<std::span<const uint8_t>> countedAnswer(const Answer& answer, uint8_t responseCode)
{
    return framedPayload(answer, responseCode, std::nullopt);
}

std::optional<std::span<const uint8_t>> blockAnswer(const Answer& answer, uint8_t responseCode)
{
    return framedPayload(answer, responseCode, uint8_t(kDataBlockSize));
}

}  // namespace reader::lf
