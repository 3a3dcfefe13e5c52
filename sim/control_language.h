// The commands reader-sim --control takes while its program runs, one a
// line: words separated by blanks, '#' starts a comment, blank lines are
// skipped.
//
//   plug [serial=TEXT]   plugs a new virtual reader in (serial= alone: one
//                        without a serial number)
//   pull READER          pulls a reader out: its number as list shows it,
//                        its node (/dev/hidraw1) or its serial number
//   list                 the readers plugged in
//   help                 the commands
//
// Each command is one row of the table in control_language.cpp (its name,
// what it takes, a line of help, its handler), so a new command is one
// handler and one row, and help names it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sim {

// A word as typed, for a reply or a message: a control character (a NUL,
// an escape) shown as \xNN, so the text neither ends early nor moves the
// terminal.
std::string shown(std::string_view word);

// A virtual reader on the machine, as the commands name it.
struct PluggedReader {
    int number = 0;      // from 1, in the order readers were plugged in; never reused
    std::string node;    // /dev/hidrawN
    std::string serial;  // empty: it has none
};

// Why a command could not be done, in words for the person who typed it.
struct Refusal {
    std::string reason;
};

// The readers the commands plug in and pull out: the umockdev bench in
// reader-sim (bench_rack.h), a fake in tests.
class ReaderRack {
public:
    virtual ~ReaderRack() = default;
    // Plugs a new reader in; no serial: the reader's default one.
    virtual std::variant<PluggedReader, Refusal> plug(std::optional<std::string> serial) = 0;
    // Pulls out the reader of this number, which is plugged in.
    virtual std::optional<Refusal> pull(int number) = 0;
    // The readers plugged in now, in the order they were plugged in.
    virtual std::vector<PluggedReader> plugged() const = 0;
};

// What a command line did: the lines to show (each ending in '\n'), and
// whether it was done.
struct ControlReply {
    bool done = true;
    std::string text;
};

// Runs one line on the rack.
ControlReply runControlLine(ReaderRack& rack, std::string_view line);

// The commands, one a line with what each takes, as help shows them.
std::string controlCommands();

}  // namespace sim
