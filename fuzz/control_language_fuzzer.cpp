// reader-sim's control commands against any lines a FIFO could carry.
//
// Input: lines, as written to the FIFO, run one after the other on a rack
// that keeps its readers in memory. A line that is refused changes nothing;
// plug adds exactly one reader with the serial given; pull takes out
// exactly the reader its word names (number first, then node, then a serial
// only one reader has); list shows every reader plugged in, in order. Each
// reply is complete lines; a blank line or a comment gets none.
#include <algorithm>
#include <cstdio>
#include <charconv>
#include <string>
#include <vector>

#include "control_language.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace sim {

bool operator==(const PluggedReader& a, const PluggedReader& b)
{
    return a.number == b.number && a.node == b.node && a.serial == b.serial;
}

}  // namespace sim

namespace {

using sim::PluggedReader;
using sim::Refusal;

constexpr size_t kLongestSerial = 126;
constexpr size_t kRackRoom = 4;

// Readers in memory; full after kRackRoom.
class MemoryRack final : public sim::ReaderRack {
public:
    int plugs = 0;
    int pulls = 0;

    std::variant<PluggedReader, Refusal> plug(std::optional<std::string> serial) override
    {
        ++plugs;
        if (readers_.size() == kRackRoom) return Refusal{"the rack is full"};
        ++made_;
        PluggedReader reader{made_, "/dev/hidraw" + std::to_string(made_ - 1),
                             serial ? *serial : "VR" + std::to_string(made_)};
        readers_.push_back(reader);
        return reader;
    }
    std::optional<Refusal> pull(int number) override
    {
        ++pulls;
        const auto at = std::find_if(readers_.begin(), readers_.end(),
                                     [&](const PluggedReader& reader) { return reader.number == number; });
        FUZZ_CHECK(at != readers_.end());  // pull names a reader that is plugged in
        readers_.erase(at);
        return std::nullopt;
    }
    std::vector<PluggedReader> plugged() const override { return readers_; }

private:
    std::vector<PluggedReader> readers_;
    int made_ = 0;
};

std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    const std::string beforeComment = line.substr(0, line.find('#'));
    std::string word;
    for (const char c : beforeComment + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::optional<int> numberIn(const std::string& word)
{
    int number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return number;
}

// The reader a pull word names, or nullopt when it names none or a serial
// several readers have.
std::optional<PluggedReader> namedBy(const std::vector<PluggedReader>& readers, const std::string& word)
{
    if (const auto number = numberIn(word))
        for (const PluggedReader& reader : readers)
            if (reader.number == *number) return reader;
    for (const PluggedReader& reader : readers)
        if (reader.node == word || reader.node == "/dev/" + word) return reader;
    std::optional<PluggedReader> bySerial;
    for (const PluggedReader& reader : readers) {
        if (reader.serial != word) continue;
        if (bySerial) return std::nullopt;
        bySerial = reader;
    }
    return bySerial;
}

// A serial as a reply shows it: control bytes (a NUL, an escape, DEL) as
// \xNN, so that a reply never moves the terminal.
std::string escaped(const std::string& text)
{
    std::string shown;
    for (const unsigned char byte : text) {
        if (byte >= 0x20 && byte != 0x7F) {
            shown += char(byte);
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            shown += code;
        }
    }
    return shown;
}

std::string described(const PluggedReader& reader)
{
    return "reader " + std::to_string(reader.number) + ": " + reader.node +
           (reader.serial.empty() ? ", no serial number" : ", serial " + escaped(reader.serial));
}

void checkLine(MemoryRack& rack, const std::string& line)
{
    const std::vector<PluggedReader> before = rack.plugged();
    const int plugs = rack.plugs, pulls = rack.pulls;
    const sim::ControlReply reply = sim::runControlLine(rack, line);
    const std::vector<PluggedReader> after = rack.plugged();
    const std::vector<std::string> words = wordsOf(line);

    if (words.empty()) {
        FUZZ_CHECK(reply.done && reply.text.empty() && after == before);
        return;
    }
    FUZZ_CHECK(!reply.text.empty() && reply.text.back() == '\n');
    const std::string& command = words.front();
    if (!reply.done) {
        FUZZ_CHECK(after == before);
        // Refused only for a reason: a pull of a word that names no reader
        // (or a serial of several), a plug of something but one serial= of
        // at most 126 characters without a NUL byte (the device's records
        // are C text), or on a full rack.
        if (command == "pull" && words.size() == 2) FUZZ_CHECK(!namedBy(before, words[1]));
        const bool fitPlug = words.size() == 1 || (words.size() == 2 && words[1].starts_with("serial=") &&
                                                   words[1].size() - 7 <= kLongestSerial &&
                                                   words[1].find('\0') == std::string::npos);
        if (command == "plug" && fitPlug) FUZZ_CHECK(before.size() == kRackRoom);
        return;
    }
    if (command == "plug") {
        FUZZ_CHECK(words.size() <= 2 && rack.plugs == plugs + 1 && rack.pulls == pulls);
        FUZZ_CHECK(after.size() == before.size() + 1);
        FUZZ_CHECK(std::equal(before.begin(), before.end(), after.begin()));
        const PluggedReader& added = after.back();
        if (words.size() == 2) {
            FUZZ_CHECK(words[1].starts_with("serial="));
            FUZZ_CHECK(added.serial == words[1].substr(7) && added.serial.size() <= kLongestSerial);
            FUZZ_CHECK(added.serial.find('\0') == std::string::npos);
        }
        FUZZ_CHECK(reply.text == "plugged in " + described(added) + "\n");
    } else if (command == "pull") {
        FUZZ_CHECK(words.size() == 2 && rack.pulls == pulls + 1 && rack.plugs == plugs);
        const auto named = namedBy(before, words[1]);
        FUZZ_CHECK(named.has_value());
        std::vector<PluggedReader> expected = before;
        expected.erase(std::find(expected.begin(), expected.end(), *named));
        FUZZ_CHECK(after == expected);
        FUZZ_CHECK(reply.text == "pulled out " + described(*named) + "\n");
    } else if (command == "list") {
        FUZZ_CHECK(words.size() == 1 && after == before);
        std::string expected;
        for (const PluggedReader& reader : before) expected += described(reader) + "\n";
        FUZZ_CHECK(reply.text == (before.empty() ? "no reader plugged in\n" : expected));
    } else {
        FUZZ_CHECK(command == "help" && words.size() == 1 && after == before);
        FUZZ_CHECK(reply.text == sim::controlCommands());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryRack rack;
    std::string rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        auto [line, next] = fuzzing::splitAt(rest, '\n');
        checkLine(rack, line);
        rest = next;
    }
    return 0;
}
