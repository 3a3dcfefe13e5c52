// The recording of a reader conversation, as one file holds it: JSON
// Lines (one flat JSON object a line, written as the events happen, so a
// program that crashes leaves every line before the crash). The format is
// described for people in docs/recording-format.md; its version is
// kRecordingVersion, in the header line of each component.
//
// The recorder writes these lines (recording_platform.h); reader-sim and
// the unit tests' fake platform read them back to replay the conversation.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "reader/error.h"

namespace reader::recording {

constexpr int kRecordingVersion = 1;
// The header line's "recording" value: what the file is.
constexpr std::string_view kRecordingKind = "reader-conversation";

// The words of the "event" key.
namespace event {
constexpr std::string_view kReader = "reader";  // an interface the listing showed: its identity
constexpr std::string_view kList = "list";      // a listing that failed
constexpr std::string_view kOpen = "open";
constexpr std::string_view kClose = "close";
constexpr std::string_view kSend = "send";    // a feature report sent (HIDIOCSFEATURE, HidD_SetFeature)
constexpr std::string_view kFetch = "fetch";  // a feature report fetched (HIDIOCGFEATURE, HidD_GetFeature)
}  // namespace event

// The word a recording gives a failure, and back.
std::string_view failureWord(Failure failure);
std::optional<Failure> failureNamed(std::string_view word);

// Bytes as the file shows them: upper-case hex pairs with a space between.
std::string hexText(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> bytesOf(std::string_view text);

// One line of the file: a flat object of texts and whole numbers.
using Value = std::variant<std::string, int64_t>;
using Line = std::map<std::string, Value, std::less<>>;

// The line as JSON, without the line end.
std::string jsonLine(const std::vector<std::pair<std::string_view, Value>>& fields);
// A line read back; nullopt when it is not a flat JSON object of texts and
// numbers.
std::optional<Line> parseLine(std::string_view text);

// What a recording holds, read back.
struct RecordedReader {
    std::string key;  // "corvanectl/1": the component that saw it and its number there
    std::string path;
    std::string node;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0;
    std::optional<std::string> serial;
    std::string usbPath;
    uint16_t featureReportLength = 0;
    std::vector<uint8_t> reportDescriptor;  // empty where the host did not show it
};

struct RecordedTransfer {
    enum class Kind { Send, Fetch } kind = Kind::Send;
    size_t line = 0;         // in the file, from 1
    uint64_t atMs = 0;       // time from the start of the component that made it
    uint32_t length = 0;     // the whole report, id first
    uint8_t reportId = 0;    // the report id sent, or asked for
    std::vector<uint8_t> bytes;  // sent, or fetched: padded with zeros to length; none for a failed fetch
    std::optional<Failure> failure;  // the transfer failed
    int systemError = 0;
};

struct Recording {
    std::string host;  // "linux" or "windows": whose error numbers the file holds
    // Each device once, in the order first listed; readers of several
    // components (a program and the libraries it loads) with one path are
    // one device.
    std::vector<RecordedReader> readers;
    // Each device's transfers in the order they happened, by path.
    std::map<std::string, std::vector<RecordedTransfer>> transfers;
};

// The recording in a file's text, or why it cannot be read (with the line).
std::variant<Recording, std::string> readRecording(std::string_view text);

}  // namespace reader::recording
