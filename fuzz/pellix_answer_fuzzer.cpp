// The reader library's commands against any answer a reader could give.
//
// Input: byte 0 picks the command, bytes 1-2 the reader's feature report
// length (little end first), the rest is the answer report from byte 0.
// The library object runs over a fake machine with that one reader.
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "newer_command_set.h"
#include "caller_buffer.h"
#include "fake_platform.h"
#include "frame.h"
#include "fuzz_check.h"
#include "pellix_library.h"
#include "virtual_reader.h"

namespace {

using reader::PellixLibrary;
namespace cmd = reader::commands;

using Output = CallerBuffer;

enum class Shape { ListGetter, ValueGetter, Setter, RawFetch };

struct Command {
    uint8_t code;
    Shape shape;
};
const Command kCommands[] = {
    {cmd::kGetVersion, Shape::ListGetter},  {cmd::kSetICFormat, Shape::Setter},
    {cmd::kGetICFormat, Shape::ListGetter}, {cmd::kSetIC7Format, Shape::Setter},
    {cmd::kGetIC7Format, Shape::ListGetter}, {cmd::kSetEnter, Shape::Setter},
    {cmd::kGetEnter, Shape::ValueGetter},   {cmd::kSetIDFormat, Shape::Setter},
    {cmd::kGetIDFormat, Shape::ListGetter}, {cmd::kSetMode, Shape::Setter},
    {cmd::kGetMode, Shape::ValueGetter},    {0, Shape::RawFetch},
};

const uint8_t kCodes[] = {1, 2};

int32_t call(PellixLibrary& library, uint8_t code, Output& data, Output& value)
{
    switch (code) {
    case cmd::kGetVersion: return library.getVersion(data.get(), value.get());
    case cmd::kSetICFormat: return library.setICFormat(kCodes, 2);
    case cmd::kGetICFormat: return library.getICFormat(data.get(), value.get());
    case cmd::kSetIC7Format: return library.setICFormat2(kCodes, 2);
    case cmd::kGetIC7Format: return library.getICFormat2(data.get(), value.get());
    case cmd::kSetEnter: return library.setEnter(1);
    case cmd::kGetEnter: return library.getEnter(value.get());
    case cmd::kSetIDFormat: return library.setIDFormat(kCodes, 2);
    case cmd::kGetIDFormat: return library.getIDFormat(data.get(), value.get());
    case cmd::kSetMode: return library.setMode(2);
    case cmd::kGetMode: return library.getMode(value.get());
    default: return library.getFeature(data.get());
    }
}

// The payload of a complete frame with this response code within the first
// 32 bytes of the report, found without the library's parser: what a
// successful command may have seen.
bool frameWithPayload(std::span<const uint8_t> report, uint8_t responseCode,
                      std::span<const uint8_t> payload)
{
    const size_t scanned = std::min<size_t>(report.size(), 32);
    const size_t n = payload.size();
    for (size_t p = 0; p + 5 + n <= scanned; ++p) {
        if (report[p] != 0xA5 || report[p + 1] != responseCode || report[p + 2] != n) continue;
        if (!std::equal(payload.begin(), payload.end(), report.begin() + long(p) + 3)) continue;
        if (report[p + 3 + n] != reader::frame::checkByte(responseCode, payload)) continue;
        if (report[p + 4 + n] == 0x5A) return true;
    }
    return false;
}

struct Outcome {
    int32_t status;
    std::vector<uint8_t> data;
    std::vector<uint8_t> value;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint32_t> sleeps;
    std::string trace;
    bool operator==(const Outcome&) const = default;
};

Outcome run(const Command& command, uint16_t featureLength, std::span<const uint8_t> answer)
{
    sim::VirtualReader virtualReader;
    virtualReader.setRawAnswer({answer.begin(), answer.end()});
    reader::platform::FakeHidPlatform hid;
    reader::platform::FakeInterface iface;
    iface.reader = &virtualReader;
    iface.featureLength = featureLength;
    hid.interfaces = {iface};
    reader::StringTraceSink trace;
    PellixLibrary library(hid, &trace);

    FUZZ_CHECK(library.open() == (featureLength > 0 ? 0 : -1));
    const size_t dataRoom = command.shape == Shape::RawFetch ? PellixLibrary::kReportBufferSize
                                                             : cmd::kMaxListPayload;
    Output data(dataRoom), value(1);
    const int32_t status = call(library, command.code, data, value);
    FUZZ_CHECK(status == 0 || status == -1);

    // No transfer is larger than the report buffer.
    for (const auto& transfer : hid.transfers)
        FUZZ_CHECK(transfer.length <= PellixLibrary::kReportBufferSize);

    // The report the library read: the answer from byte 0, zeros behind it.
    const size_t transferLength = std::min<size_t>(featureLength, PellixLibrary::kReportBufferSize);
    std::vector<uint8_t> report(answer.begin(), answer.begin() + long(std::min(answer.size(), transferLength)));
    report.resize(transferLength, 0);

    const uint8_t response = reader::frame::responseCodeFor(command.code);
    const bool isGetMode = command.code == cmd::kGetMode;
    if (status != 0) {
        FUZZ_CHECK(data.untouched());
        // The one output written on failure: a reported mode of 0.
        FUZZ_CHECK(value.untouched() || (isGetMode && value[0] == 0));
    } else {
        switch (command.shape) {
        case Shape::ListGetter: {
            const uint8_t length = value[0];
            FUZZ_CHECK(length <= cmd::kMaxListPayload);
            FUZZ_CHECK(frameWithPayload(report, response, {data.get(), length}));
            FUZZ_CHECK(data.untouchedFrom(length));
            break;
        }
        case Shape::ValueGetter:
            FUZZ_CHECK(data.untouched());
            FUZZ_CHECK(frameWithPayload(report, response, {value.get(), 1}));
            FUZZ_CHECK(!isGetMode || value[0] != 0);
            break;
        case Shape::Setter: {
            const uint8_t acknowledged = 0;
            FUZZ_CHECK(data.untouched() && value.untouched());
            FUZZ_CHECK(frameWithPayload(report, response, {&acknowledged, 1}));
            break;
        }
        case Shape::RawFetch:
            FUZZ_CHECK(std::equal(report.begin(), report.end(), data.get()));
            FUZZ_CHECK(data.untouchedFrom(report.size()));
            break;
        }
    }

    Outcome outcome{status, data.copy(), value.copy(), {}, hid.sleeps, trace.text};
    for (const auto& transfer : hid.transfers) outcome.sent.push_back(transfer.report);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;  // an empty answer would mean a well-behaved reader
    const Command& command = kCommands[data[0] % std::size(kCommands)];
    const uint16_t featureLength = uint16_t(data[1] | data[2] << 8);
    const std::span<const uint8_t> answer(data + 3, size - 3);
    // The same answer gives the same result.
    FUZZ_CHECK(run(command, featureLength, answer) == run(command, featureLength, answer));
    return 0;
}
