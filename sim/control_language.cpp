/*
 * Parses one control line and carries it out on a ReaderRack. runControlLine cuts the line into
 * words, finds the first one in the kCommands table, checks the argument count against that row
 * and calls its handler with the remaining words. Handlers rely on that check and do not repeat
 * it. They change nothing but the rack, and report success or refusal through a ControlReply. The
 * words are views into the line, so the line must outlive the call.
 */
#include "control_language.h"

#include <algorithm>
#include <charconv>

namespace sim {

std::string shown(std::string_view word)
{
    std::string text;
    for (const char c : word) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, count as printable and pass
        // unchanged where char is signed.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            text += c;
            continue;
        }
        constexpr char kDigits[] = "0123456789ABCDEF";
        // The two halves of the byte index the digits: an escape, 0x1B, gives 1 and B and is shown
        // as \x1B.
        text += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
    return text;
}

namespace {

using Words = std::vector<std::string_view>;

// A USB string descriptor holds at most this many characters.
constexpr size_t kLongestSerial = 126;
constexpr std::string_view kSerialKey = "serial=";

ControlReply refused(std::string reason)
{
    return {false, std::move(reason) + "\n"};
}


std::string described(const PluggedReader& reader)
{
    return "reader " + std::to_string(reader.number) + ": " + reader.node +
           (reader.serial.empty() ? ", no serial number" : ", serial " + shown(reader.serial));
}

ControlReply plug(ReaderRack& rack, const Words& arguments)
{
    // Three cases reach the rack: no argument leaves this unset and asks for the default serial
    // number, "serial=" alone gives an empty string for a reader without one, and "serial=AB1"
    // gives that text.
    std::optional<std::string> serial;
    for (const std::string_view argument : arguments) {
        if (!argument.starts_with(kSerialKey))
            return refused("plug takes serial=TEXT, not \"" + shown(argument) + "\"");
        serial = std::string(argument.substr(kSerialKey.size()));
        // The length is counted in bytes, so a character outside ASCII uses up more than one.
        if (serial->size() > kLongestSerial)
            return refused("a serial number holds at most " + std::to_string(kLongestSerial) +
                           " characters");
        // The device's records are handed on as C text: a NUL would end
        // them midway, a reader without its node.
        if (serial->find('\0') != std::string::npos) return refused("a serial number holds no NUL byte");
    }
    auto plugged = rack.plug(std::move(serial));
    if (const auto* refusal = std::get_if<Refusal>(&plugged)) return refused(refusal->reason);
    return {true, "plugged in " + described(std::get<PluggedReader>(plugged)) + "\n"};
}

// The reader a word names: its number, its node (with or without /dev/)
// or its serial number, in that order.
std::variant<PluggedReader, Refusal> named(const ReaderRack& rack, std::string_view word)
{
    const std::vector<PluggedReader> readers = rack.plugged();
    int number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    // The whole word has to be a number, so "1a" is not taken for reader 1. A number that no
    // reader has, or one too large for an int, goes on to be tried as a node and a serial number.
    if (error == std::errc() && end == word.data() + word.size()) {
        for (const PluggedReader& reader : readers)
            if (reader.number == number) return reader;
    }
    for (const PluggedReader& reader : readers)
        if (reader.node == word || reader.node == "/dev/" + std::string(word)) return reader;
    std::vector<PluggedReader> bySerial;
    // Serial numbers may repeat, so all matches are gathered and more than one is refused instead
    // of guessing. Words are never empty, so a reader without a serial number cannot match here.
    std::copy_if(readers.begin(), readers.end(), std::back_inserter(bySerial),
                 [&](const PluggedReader& reader) { return reader.serial == word; });
    if (bySerial.size() == 1) return bySerial.front();
    if (bySerial.size() > 1)
        return Refusal{"serial " + shown(word) + " names several readers; give its number"};
    return Refusal{"no reader \"" + shown(word) + "\" is plugged in (list shows them)"};
}

ControlReply pull(ReaderRack& rack, const Words& arguments)
{
    // The row's least count of 1 guarantees arguments[0]. The reader found is a copy, so the reply
    // can still describe it once the rack has let it go.
    const auto reader = named(rack, arguments[0]);
    if (const auto* refusal = std::get_if<Refusal>(&reader)) return refused(refusal->reason);
    const PluggedReader& chosen = std::get<PluggedReader>(reader);
    if (const auto refusal = rack.pull(chosen.number)) return refused(refusal->reason);
    return {true, "pulled out " + described(chosen) + "\n"};
}

ControlReply list(ReaderRack& rack, const Words&)
{
    const std::vector<PluggedReader> readers = rack.plugged();
    if (readers.empty()) return {true, "no reader plugged in\n"};
    std::string text;
    for (const PluggedReader& reader : readers) text += described(reader) + "\n";
    return {true, text};
}

ControlReply help(ReaderRack&, const Words&)
{
    return {true, controlCommands()};
}

struct Command {
    std::string_view name;
    std::string_view takes;  // as help shows it
    std::string_view help;
    size_t leastArguments;
    size_t mostArguments;
    ControlReply (*run)(ReaderRack&, const Words&);
};

// The row order is the order in which help and the unknown-command message name the commands. The
// two counts are the least and the most arguments runControlLine lets through.
constexpr Command kCommands[] = {
    {"plug", "[serial=TEXT]", "plug a new reader in (serial= alone: without a serial number)", 0, 1,
     plug},
    {"pull", "READER", "pull a reader out: its number as list shows it, its node or its serial", 1,
     1, pull},
    {"list", "", "the readers plugged in", 0, 0, list},
    {"help", "", "these commands", 0, 0, help},
};

Words wordsOf(std::string_view line)
{
    // A '#' ends the line even inside a word: "plug serial=a#b" plugs in a reader with the serial
    // number "a". Without a '#', find gives npos and the line stays whole.
    line = line.substr(0, line.find('#'));
    Words words;
    // The carriage return is among the blanks, so lines ending in CRLF work. There is no quoting,
    // so a serial number cannot contain a blank.
    constexpr std::string_view kBlanks = " \t\r\v\f";
    for (size_t start = line.find_first_not_of(kBlanks); start != std::string_view::npos;) {
        const size_t end = std::min(line.find_first_of(kBlanks, start), line.size());
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(kBlanks, end);
    }
    return words;
}

std::string commandNames()
{
    std::string names;
    for (const Command& command : kCommands)
        names += (names.empty() ? "" : ", ") + std::string(command.name);
    return names;
}

}  // namespace

std::string controlCommands()
{
    std::string text;
    for (const Command& command : kCommands) {
        std::string synopsis = std::string(command.name);
        if (!command.takes.empty()) synopsis.append(" ").append(command.takes);
        // Pads to a column of 20, or two blanks past a longer synopsis. "plug [serial=TEXT]" has
        // 18 characters, so it just fills the column.
        synopsis.resize(std::max<size_t>(synopsis.size() + 2, 20), ' ');
        text += "  " + synopsis + std::string(command.help) + "\n";
    }
    return text;
}

ControlReply runControlLine(ReaderRack& rack, std::string_view line)
{
    Words words = wordsOf(line);
    // A blank or comment line counts as done with no text, so nothing is shown for it.
    if (words.empty()) return {true, ""};
    const std::string_view name = words.front();
    words.erase(words.begin());
    for (const Command& command : kCommands) {
        if (command.name != name) continue;
        // "list now" is answered with "list takes nothing", and "pull" alone with "usage: pull
        // READER".
        if (words.size() < command.leastArguments || words.size() > command.mostArguments) {
            if (command.takes.empty()) return refused(std::string(name) + " takes nothing");
            return refused("usage: " + std::string(name) + " " + std::string(command.takes));
        }
        return command.run(rack, words);
    }
    return refused("unknown command \"" + shown(name) + "\"; commands: " + commandNames());
}

}  // namespace sim
