// Selectors (`--reader TEXT`) against any text and any readers attached.
//
// Input: the first line is the selector's text; each further line a reader
// as "NUMBER|SYSFS PATH|SERIAL" (its node /dev/hidrawNUMBER; no third field:
// no serial; a path not below /sys/: no reader). `--reader TEXT set --mode hf` either refuses and changes no
// reader, or changes exactly the one reader the text names in one of its
// forms: position (from 1 in node order, without leading zeros), node (with
// or without /dev/), sysfs path (with or without /sys) or serial. It refuses
// with "no reader matches" when the text names none and with "fits several"
// when it names more than one; an empty or blank text is bad input.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "exit_status.h"
#include "fuzz_check.h"
#include "reader/reader.h"
#include "reader/reader_selection.h"
#include "provision/text.h"

namespace {

using corvanectl::code;
using corvanectl::ExitStatus;

struct Described {
    unsigned number = 0;  // of its node
    std::string path;
    std::optional<std::string> serial;
};

constexpr size_t kMostReaders = 8;

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the text names the reader at this position in one of the forms.
bool names(const std::string& text, const Described& reader, size_t position)
{
    const std::string node = "/dev/hidraw" + std::to_string(reader.number);
    const bool byPosition = allDigits(text) && (text.size() == 1 || text[0] != '0') && text.size() < 10 &&
                            std::stoul(text) == position;
    const bool byNode = text == node || (text.starts_with("hidraw") && "/dev/" + text == node);
    const bool byPath =
        text == reader.path || (text.starts_with("/") && !text.starts_with("/sys/") && "/sys" + text == reader.path);
    const bool bySerial = reader.serial && *reader.serial == text;
    return byPosition || byNode || byPath || bySerial;
}

// The kind Selector::parse gives: one form for every text.
void checkParsedForm(const std::string& text)
{
    using Kind = reader::Selector::Kind;
    const reader::Selector selector = reader::Selector::parse(text);
    FUZZ_CHECK(selector.text == text);
    if (text.empty())
        FUZZ_CHECK(selector.kind == Kind::First);
    else if (allDigits(text) && text.size() < 10)
        FUZZ_CHECK(selector.kind == Kind::Position && selector.position == std::stoul(text));
    else if (text.starts_with("/dev/"))
        FUZZ_CHECK(selector.kind == Kind::Node);
    else if (text.starts_with("/"))
        FUZZ_CHECK(selector.kind == Kind::Path);
    else
        FUZZ_CHECK(selector.kind == Kind::Serial);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto [text, rest] = fuzzing::splitAt(input, '\n');
    checkParsedForm(text);
    if (text.find('\0') != std::string::npos) return 0;  // no argument holds one

    std::vector<Described> readers;
    std::set<unsigned> numbers;
    std::set<std::string> paths;
    while (!rest.empty() && readers.size() < kMostReaders) {
        auto [line, next] = fuzzing::splitAt(rest, '\n');
        rest = next;
        auto [number, fields] = fuzzing::splitAt(line, '|');
        if (!allDigits(number) || number.size() > 4) continue;
        Described reader;
        reader.number = unsigned(std::stoul(number));
        const size_t bar = fields.find('|');
        reader.path = fields.substr(0, bar);
        if (bar != std::string::npos) reader.serial = fields.substr(bar + 1);
        // One reader a node and a sysfs path, which is below /sys, as on a machine.
        if (!reader.path.starts_with("/sys/") || !paths.insert(reader.path).second) continue;
        if (!numbers.insert(reader.number).second) continue;
        readers.push_back(reader);
    }

    fuzzing::FakeMachine machine;
    std::vector<sim::VirtualReader*> virtualReaders;
    for (const Described& reader : readers)
        virtualReaders.push_back(&machine.plug("/dev/hidraw" + std::to_string(reader.number), reader.path,
                                               reader.serial.value_or(""), reader.serial.has_value()));
    const fuzzing::Ran ran = fuzzing::corvanectl(machine, {"--reader=" + text, "set", "--mode", "hf"});

    // Positions count from 1 in the order of the node numbers.
    std::vector<size_t> order(readers.size());
    for (size_t i = 0; i < readers.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return readers[a].number < readers[b].number; });
    std::vector<size_t> named;
    for (size_t rank = 0; rank < order.size(); ++rank)
        if (names(text, readers[order[rank]], rank + 1)) named.push_back(order[rank]);

    std::vector<size_t> changed;
    for (size_t i = 0; i < virtualReaders.size(); ++i)
        if (virtualReaders[i]->settings().mode == uint8_t(reader::Mode::Hf)) changed.push_back(i);

    // An empty or blank text names nothing: bad input, whatever is attached.
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(uint8_t(c)); });
    if (blank) {
        FUZZ_CHECK(ran.status == code(ExitStatus::BadInput) && changed.empty());
    } else if (named.empty()) {
        FUZZ_CHECK(ran.status == code(ExitStatus::NoReader) && changed.empty());
        // The text is echoed as corvanectl prints what people typed: control
        // characters escaped.
        FUZZ_CHECK(ran.err.find("no reader matches '" + corvanectl::printable(text) + "'") != std::string::npos);
    } else if (named.size() > 1) {
        FUZZ_CHECK(ran.status == code(ExitStatus::NoneChosen) && changed.empty());
        FUZZ_CHECK(ran.err.find("'" + corvanectl::printable(text) + "' fits several readers") != std::string::npos);
    } else {
        FUZZ_CHECK(ran.status == code(ExitStatus::Success));
        FUZZ_CHECK(changed == named);
    }

    // The library's own answer agrees: one reader named, or none.
    const auto attached = reader::attachedReaders(machine.hid);
    FUZZ_CHECK(attached.ok());
    const auto found = reader::findReader(attached.value(), text);
    FUZZ_CHECK(found.has_value() == (!text.empty() && named.size() == 1));
    if (found) FUZZ_CHECK(found->node == "/dev/hidraw" + std::to_string(readers[named.front()].number));
    return 0;
}
