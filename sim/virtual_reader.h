// A reader in software: it takes feature reports the way the real reader
// does, keeps its settings, and answers the next feature report read.
//
// One piece serves every test bench: the fake platform hands it the
// reports of HidD_SetFeature / HidD_GetFeature, the umockdev bench the
// buffers of HIDIOCSFEATURE / HIDIOCGFEATURE. Safe to call from the thread
// that answers umockdev's ioctls while a test reads its state.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "feature_endpoint.h"
#include "reader/vocabulary.h"

namespace sim {

// Ways a reader can misbehave, set by a test; they last until cleared.
enum class ReaderFault {
    None,
    NoAnswer,           // the answer report holds no frame (zeros)
    WrongCheckByte,     // the answer's check byte is off by one
    WrongEndByte,       // the answer ends in 0x00 instead of 0x5A
    OtherResponseCode,  // the answer carries another command's response code
    Refusal,            // a setting is refused: acknowledgement byte 1
    FailingTransfer,    // every transfer fails with EIO
    Unplugged,          // every transfer fails with ENODEV
    WriteFails,         // writing a report fails with EIO; reads are answered
    ReadFails,          // requests are taken, reading the answer fails with EIO
    Garbage,            // the answer report is noise from byte 0
    ShortWrite,         // a written report arrives one byte short
    ShortRead,          // a read moves only the bytes up to the answer's end
    OverlongAnswer,     // the right response code with 27 payload bytes, from byte 0
    KeepsSettings,      // a setting is acknowledged but not kept: reads give the old value
    // Hex-text answers of the older command set:
    HexBadCharacter,    // one digit replaced by 'G'
    HexLowerCase,       // letters in lower case
    HexOddLength,       // the last digit missing
    HexLengthBelowThree,  // a length byte of 2
};

// How answers of the older command set come back.
enum class AnswerEncoding {
    Binary,   // the answer frame from byte 0 of the report
    HexText,  // report 2: N + 3, 0x80, the frame as N upper-case hex digits
};

// What the reader holds. The older command set's one-code settings read and
// write the first code of the newer set's lists.
struct ReaderSettings {
    std::vector<uint8_t> idFormats{1};
    std::vector<uint8_t> icFormats{1};
    std::vector<uint8_t> ic7Formats{1};
    uint8_t enter = reader::prefix::kOff;
    uint8_t mode = uint8_t(reader::Mode::Dual);
    uint8_t endFormat = 0;  // older command set only
    std::vector<uint8_t> block = std::vector<uint8_t>(20, 0);  // the 20-byte data block
    std::string version = "VR-1.0.0";
};

class VirtualReader final : public reader::platform::FeatureEndpoint {
public:
    VirtualReader() = default;
    explicit VirtualReader(ReaderSettings settings) : settings_(std::move(settings)) {}

    // One transfer as the kernel reports it: an errno value, or how many
    // bytes of the report moved.
    struct Transfer {
        int error = 0;
        size_t moved = 0;
    };
    // A feature report written to the reader, report id first.
    Transfer writeReport(std::span<const uint8_t> report);
    // Puts the answer to the last request into report (report[0] names the
    // id asked for). Bytes past the ones moved are left as they were.
    Transfer readReport(std::span<uint8_t> report);

    // The same for platforms whose transfers move whole reports or fail:
    // 0 or an errno value; a short write fails with EIO, a short read is
    // padded with zeros.
    int setFeature(std::span<const uint8_t> report) override;
    int getFeature(std::span<uint8_t> report) override;

    void setFault(ReaderFault fault);
    void setAnswerEncoding(AnswerEncoding encoding);
    // Answers every later read with exactly these bytes from byte 0 (the
    // rest zero), whatever was asked: for answers no well-behaved reader
    // gives. An empty list goes back to answering requests.
    void setRawAnswer(std::vector<uint8_t> report);
    ReaderSettings settings() const;
    void setSettings(const ReaderSettings& settings);
    // Every feature report written to the reader, as it arrived.
    std::vector<std::vector<uint8_t>> requests() const;
    size_t answersRead() const;
    // Called with the count of requests so far as each one arrives, before
    // it is answered, on the thread that delivers it: a test acts at a known
    // point of a command (a stop once the second setting is sent) without
    // racing it. It must not call back into the reader. Empty: none.
    void setRequestHook(std::function<void(size_t requestCount)> hook);

private:
    // The answer frame (from its start byte) to one request, or empty.
    std::vector<uint8_t> answerTo(uint8_t code, std::span<const uint8_t> payload);
    // The older command set's answer, or empty when the request is not one.
    std::vector<uint8_t> olderAnswerTo(uint8_t code, std::span<const uint8_t> payload);
    // Writes the older set's answer into report; returns the bytes it takes.
    size_t encodeOlderAnswer(std::span<uint8_t> report) const;
    std::vector<uint8_t> frameAnswer(uint8_t responseCode, std::span<const uint8_t> payload) const;
    std::vector<uint8_t> acknowledge(uint8_t responseCode, bool accepted) const;

    mutable std::mutex mutex_;
    ReaderSettings settings_;
    ReaderFault fault_ = ReaderFault::None;
    std::vector<uint8_t> pendingAnswer_;
    std::vector<uint8_t> rawAnswer_;
    bool pendingIsOlder_ = false;
    AnswerEncoding encoding_ = AnswerEncoding::Binary;
    std::vector<std::vector<uint8_t>> requests_;
    std::function<void(size_t)> requestHook_;
    size_t answersRead_ = 0;
};

}  // namespace sim
