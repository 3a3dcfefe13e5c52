// Turning the fetched report into an answer and checking it at fixed places.
//
// The reader answers either with the frame from byte 0 of the report, or
// with report 2 carrying the frame as upper-case hex digits; the text is
// decoded in place. Every position of a check must lie within the answer:
// the fetched report, or the bytes decoded from the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace reader::lf {

class Answer {
public:
    Answer(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
    std::optional<uint8_t> at(size_t position) const
    {
        if (position >= length_) return std::nullopt;
        return bytes_[position];
    }
    bool is(size_t position, uint8_t value) const { return at(position) == value; }
    size_t length() const { return length_; }
    const uint8_t* bytes() const { return bytes_; }

private:
    const uint8_t* bytes_;
    size_t length_;
};

// Decodes a valid hex-text answer in place and returns the answer: the
// decoded bytes, or the report as fetched (fetchedLength bytes) when it is
// no valid hex text. A text with an odd number of digits is not valid.
Answer decodeAnswer(std::span<uint8_t> report, size_t fetchedLength);

// A5 R 00 R 5A.
bool isStatusAnswer(const Answer& answer, uint8_t responseCode);
// A5 R 01 b x 5A with x = R ^ 01 ^ b: hands back b.
std::optional<uint8_t> oneByteAnswer(const Answer& answer, uint8_t responseCode);
// A5 R L payload x 5A: hands back the L payload bytes.
std::optional<std::span<const uint8_t>> countedAnswer(const Answer& answer, uint8_t responseCode);
// A5 R 14 (20 bytes) x 5A: hands back the 20 bytes.
std::optional<std::span<const uint8_t>> blockAnswer(const Answer& answer, uint8_t responseCode);

}  // namespace reader::lf
