// udev's database record of a node (/run/udev/data/c243:0) as doctor reads
// it, against any file text.
//
// Input: byte 0 picks the case; the rest is split at zero bytes.
// - 0: the record's text as it is: every tag read is the rest of a G: or
//   Q: line, the seat the value of an E:ID_SEAT= line or seat0.
// - 1: a record as udev writes it, its tags (the first part, words split at
//   blanks), its seat (the second part; none: no ID_SEAT) and other
//   properties (the rest, KEY=value a line) among its other lines: the tags
//   and the seat read are those written.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "provision/diagnosis.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "scratch_root.h"

namespace {

constexpr char kNumber[] = "243:0";
constexpr char kRecordFile[] = "run/udev/data/c243:0";

const fuzzing::ScratchRoot& root()
{
    static const fuzzing::ScratchRoot scratch;
    return scratch;
}

// A word of udev's names: letters, digits, '_', '-', ':' and '.'.
std::string udevWord(const std::string& text)
{
    std::string word;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.') word += c;
    return word;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::string rest = text;
    while (!rest.empty()) {
        auto [line, next] = fuzzing::splitAt(rest, '\n');
        all.push_back(line);
        rest = next;
    }
    return all;
}

std::optional<provision::diagnosis::NodeRecord> recordOf(const std::string& text)
{
    root().write(kRecordFile, text);
    provision::diagnosis::UdevFiles udev(root().path().string());
    return udev.record(kNumber);
}

void checkAnyText(const std::string& text)
{
    const auto record = recordOf(text);
    FUZZ_CHECK(record.has_value());
    const std::vector<std::string> all = lines(text);
    for (const std::string& tag : record->tags)
        FUZZ_CHECK(std::find(all.begin(), all.end(), "G:" + tag) != all.end() ||
                   std::find(all.begin(), all.end(), "Q:" + tag) != all.end());
    FUZZ_CHECK(record->seat == "seat0" ||
               std::find(all.begin(), all.end(), "E:ID_SEAT=" + record->seat) != all.end());
}

void checkWrittenRecord(const std::string& parts)
{
    auto [tagText, rest] = fuzzing::splitAt(parts, '\0');
    auto [seatText, propertyText] = fuzzing::splitAt(rest, '\0');
    std::set<std::string> tags;
    std::istringstream words(tagText);
    for (std::string word; words >> word;)
        if (const std::string tag = udevWord(word); !tag.empty()) tags.insert(tag);
    const std::string seat = udevWord(seatText);

    // udev's order: links, priority, the time it was set up, properties,
    // the tags ever set and those of the last event, the version.
    std::string record = "S:input/by-id/usb-reader-event-kbd\nL:0\nI:1234567890\n";
    for (const std::string& line : lines(propertyText)) {
        auto [key, value] = fuzzing::splitAt(line, '=');
        const std::string name = udevWord(key);
        if (name.empty() || name == "ID_SEAT") continue;
        std::string shown;
        for (const char c : value)
            if (c != '\n' && c != '\0') shown += c;
        record += "E:" + name + "=" + shown + "\n";
    }
    if (!seat.empty()) record += "E:ID_SEAT=" + seat + "\n";
    for (const std::string& tag : tags) record += "G:" + tag + "\n";
    for (const std::string& tag : tags) record += "Q:" + tag + "\n";
    record += "V:1\n";

    const auto read = recordOf(record);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(std::set<std::string>(read->tags.begin(), read->tags.end()) == tags);
    FUZZ_CHECK(read->seat == (seat.empty() ? "seat0" : seat));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string parts(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        checkAnyText(parts);
    else
        checkWrittenRecord(parts);
    // A node udev never handled has no record.
    provision::diagnosis::UdevFiles udev(root().path().string());
    FUZZ_CHECK(!udev.record("243:99").has_value());
    return 0;
}
