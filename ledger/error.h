// Errors of the ledger: whether the ledger could not be used at all (found
// when it is opened, before any reader is touched) or stopped taking rows
// midway, and a message for people with any password masked.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ledger {

enum class Failure {
    Unusable,  // cannot be created or written, not a ledger, unreachable, refused, too new
    Lost,      // stopped taking rows after it was opened (disk full, server gone)
};

struct Error {
    Failure failure;
    std::string message;
};

// What a failing operation returns instead of its value.
template <typename T>
class Result {
public:
    Result(T value) : content_(std::move(value)) {}
    Result(Error error) : content_(std::move(error)) {}

    explicit operator bool() const { return content_.index() == 0; }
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
using Status = std::optional<Error>;

}  // namespace ledger
