// Errors of the core: what went wrong, and the system's error number where
// one was behind it. Only the platform backends know system error numbers;
// everything above them decides on the reason.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace reader {

enum class Failure {
    NoDeviceList,      // the HID interfaces could not be listed at all
    NoReader,          // no interface passed the reader test
    NotFound,          // readers are attached, none matches the selector
    Ambiguous,         // several readers match the selector and none was chosen
    AccessDenied,      // the reader's node cannot be opened: no permission
    OpenFailed,        // the reader's node cannot be opened for another reason
    OutOfMemory,
    TransferFailed,    // a feature report could not be sent or fetched
    Gone,              // the reader went away (the transfer failed with "no device")
    NoAnswer,          // the fetched report holds no complete frame
    WrongAnswer,       // a frame for another command, or of the wrong shape
    Refused,           // the reader answered a setting with a refusal
    ArgumentOutOfRange,  // a count or a mode outside what the command takes
    CodeOutOfRange,      // a format code above the highest the command takes
    BadArgument,         // anything else the caller got wrong (empty selector, ...)
};

struct Error {
    Failure failure;
    int systemError = 0;  // errno on Linux; 0 when there is none
    std::string subject;  // what it concerns: a node, a selector; may be empty

    // One line for people, e.g. "permission denied on /dev/hidraw3".
    std::string describe() const;
};

// A reason for Failure, without the system error ("no reader found").
const char* reasonOf(Failure failure);

// What a failing operation returns instead of its value.
template <typename T>
class Result {
public:
    Result(T value) : content_(std::move(value)) {}
    Result(Error error) : content_(std::move(error)) {}

    explicit operator bool() const { return content_.index() == 0; }
    bool ok() const { return content_.index() == 0; }
    T& value() { return std::get<0>(content_); }
    const T& value() const { return std::get<0>(content_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(content_); }

private:
    std::variant<T, Error> content_;
};

// An operation with no value: success, or the error.
using Status = std::optional<Error>;  // empty: success

}  // namespace reader
