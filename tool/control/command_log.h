// Where the commands report: the window's information log, and a place
// for what the window does not show.
#pragma once

#include <string>

namespace corvane {

// The local date and time a command began at, as its log lines show it.
struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "yyyy-mm-dd hh:nn:ss.zzz", every field with its leading zeros.
std::string stampText(const LocalTime& time);

// A stamped line of the log: the stamp, "->", then the text.
std::string stampedLine(const std::string& stamp, const std::string& text);

class CommandLog {
public:
    virtual ~CommandLog() = default;
    // Both append one whole line at the end of the information log.
    virtual void stamped(const std::string& stamp, const std::string& text) = 0;
    virtual void plain(const std::string& text) = 0;
    // A failure a command drops by design (the window shows nothing of
    // it); kept for whoever diagnoses the program.
    virtual void dropped(const std::string& what) = 0;
};

}  // namespace corvane
