// The reader's older command set: one byte per setting, and a 20-byte data
// block. The codes overlap those of the newer set with other meanings; a
// request is told apart by its payload length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reader::lf {

inline constexpr uint8_t kGetVersion = 0x00;
inline constexpr uint8_t kSetIDFormat = 0x01;
inline constexpr uint8_t kGetIDFormat = 0x02;
inline constexpr uint8_t kSetICFormat = 0x03;
inline constexpr uint8_t kGetICFormat = 0x04;
inline constexpr uint8_t kSetIC7Format = 0x05;
inline constexpr uint8_t kGetIC7Format = 0x06;
inline constexpr uint8_t kWriteData = 0x11;
inline constexpr uint8_t kReadData = 0x12;
inline constexpr uint8_t kSetEndFormat = 0x21;
inline constexpr uint8_t kSetMode = 0x23;
inline constexpr uint8_t kGetMode = 0x24;

inline constexpr size_t kDataBlockSize = 20;

// The hex-text answer: report id 2, N + 3, 0x80, then N upper-case hex digits.
inline constexpr uint8_t kHexTextReportId = 0x02;
inline constexpr uint8_t kHexTextMarker = 0x80;
inline constexpr size_t kHexTextHeader = 3;

}  // namespace reader::lf
