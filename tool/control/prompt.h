// The message boxes a command shows; each waits for the person's OK.
#pragma once

#include <string>

namespace corvane {

class Prompt {
public:
    virtual ~Prompt() = default;
    // The connection message: "Connect Fail", and the LF format's name.
    virtual void connectionMessage(const std::string& text) = 0;
    // The warning with the system's default title.
    virtual void warning(const std::string& text) = 0;
    // The application's error report for a failure a command lets through,
    // with the failure's own message.
    virtual void errorReport(const std::string& message) = 0;
};

}  // namespace corvane
