// The format boxes: a tick per output format, in the group of its list,
// named with the format's name in the reader's vocabulary. Which widget
// shows which box is the window's business.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reader/vocabulary.h"

namespace corvane {

struct FormatBox {
    const char* caption;      // the format's name; "R(10)" names none
    reader::FormatList list;  // the group box it sits in
    bool shown;
};

// Every format box, in the order the window creates them; within a group
// also the order its boxes are walked.
const std::vector<FormatBox>& formatBoxes();

// A selected name that the list being sent has no code for, with the
// message of the application's error report: the window converts the
// name's code text, which is empty.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& value)
        : std::runtime_error("'" + value + "' is not a valid integer value")
    {
    }
};

// The names the window gives ID codes in its LF format message; nullopt
// for a code without a name.
std::optional<std::string> lfFormatName(uint8_t code);

}  // namespace corvane
