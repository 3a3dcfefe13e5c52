// The command frame the reader understands, shared by both reader libraries.
//
//   request:  report id 01 | A5 | command code | n | n payload bytes | check | 5A
//   answer:   A5 | response code (command code + 0x80) | L | L payload bytes | check | 5A
//
// The check byte is the XOR, from 0, of the code, the length byte and every
// payload byte; the report id and the start byte are not part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace reader::frame {

inline constexpr uint8_t kReportId = 0x01;
inline constexpr uint8_t kStartByte = 0xA5;
inline constexpr uint8_t kEndByte = 0x5A;
inline constexpr uint8_t kResponseCodeOffset = 0x80;

// Offsets of a request laid out from byte 0 of a report.
inline constexpr size_t kReportIdOffset = 0;
inline constexpr size_t kStartOffset = 1;
inline constexpr size_t kCodeOffset = 2;
inline constexpr size_t kLengthOffset = 3;
inline constexpr size_t kPayloadOffset = 4;
// Report id, start, code, length, check and end byte.
inline constexpr size_t kFramingBytes = 6;

constexpr uint8_t responseCodeFor(uint8_t commandCode)
{
    return uint8_t(commandCode + kResponseCodeOffset);
}

uint8_t checkByte(uint8_t code, std::span<const uint8_t> payload);

// Lays out a request frame from out[0] and returns the bytes it takes, or 0
// when it does not fit (out is left as it was). Bytes behind the frame are
// not touched; callers hand in a cleared buffer.
size_t buildRequest(std::span<uint8_t> out, uint8_t code, std::span<const uint8_t> payload);

// An answer frame found in a reply report.
struct Answer {
    uint8_t code = 0;              // the response code
    std::vector<uint8_t> payload;  // its L bytes
};

// How much of a reply report is looked at for an answer frame.
inline constexpr size_t kScannedBytes = 32;

// The first whole answer frame (start byte, code, length, payload, check
// byte, end byte) in report[0..31]; nullopt when there is none. A frame
// broken by a wrong check or end byte is dropped and the search goes on
// from the byte after it, judging the next frame on its own.
std::optional<Answer> scanAnswer(std::span<const uint8_t> report);

}  // namespace reader::frame
