// The reader's newer command set: one code per command, the answer carrying
// the code + 0x80. Reading commands have odd codes, writing commands even.
#pragma once

#include <cstdint>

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

// Limits of the list setters: how many codes, and the highest code.
struct ListLimits {
    uint8_t maxCount;
    uint8_t maxCode;
};
inline constexpr ListLimits kICFormatLimits{7, 7};
inline constexpr ListLimits kIC7FormatLimits{4, 4};
inline constexpr ListLimits kIDFormatLimits{9, 9};

inline constexpr uint8_t kMinMode = 1;  // single LF frequency
inline constexpr uint8_t kMaxMode = 3;  // double frequency

// The most a list getter hands back: the caller's buffer holds this many
// bytes. A frame scanned from byte 0 of the report (a reader answering
// without a report id) can carry one more; such an answer is refused.
inline constexpr uint8_t kMaxListPayload = 26;

// The reader's acknowledgement of a setting: one payload byte, 0.
inline constexpr uint8_t kAcknowledged = 0;

}  // namespace reader::commands
