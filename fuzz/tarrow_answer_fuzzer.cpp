// The LF library's answer decoding and shape checks, and its commands,
// against any answer a reader could give.
//
// Input: byte 0 picks the command, bytes 1-2 the reader's feature report
// length (little end first), the rest is the answer report from byte 0.
// Every verdict is compared with a reference written out here from the
// answer's layout: hex text (report 2, N + 3, 0x80, N upper-case digits in
// pairs) or the frame from byte 0.
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "answer_decoding.h"
#include "caller_buffer.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "lf_command_set.h"
#include "tarrow_library.h"
#include "virtual_reader.h"

namespace {

using reader::TarrowLibrary;
namespace lf = reader::lf;

using Output = CallerBuffer;

// --- The reference ---------------------------------------------------------

int digitValue(uint8_t c)
{
    // Lower-case hex gives -1 like any other non-digit, so a report written with 'a' to 'f' is not
    // taken as text.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The answer the checks look at: the decoded text, or the report as fetched.
std::vector<uint8_t> referenceAnswer(std::span<const uint8_t> fetched)
{
    // The fallback for whatever breaks the text layout: the bytes are then judged as a frame just
    // as they came.
    const std::vector<uint8_t> asFetched(fetched.begin(), fetched.end());
    if (fetched.size() < 3 || fetched[0] != 0x02 || fetched[2] != 0x80) return asFetched;
    // The length byte counts N + 3, so 0x0F means 12 digits and six decoded bytes. A value below 3
    // wraps in uint8_t: 0x02 gives 255, which is odd and refused on the next line. Exactly 3 gives
    // no digits and an empty decoded answer.
    const size_t digits = uint8_t(fetched[1] - 3);
    if (digits % 2 != 0 || 3 + digits > fetched.size()) return asFetched;
    std::vector<uint8_t> decoded;
    for (size_t i = 0; i < digits; i += 2) {
        const int high = digitValue(fetched[3 + i]), low = digitValue(fetched[4 + i]);
        // One bad digit discards the pairs decoded so far; the result is wholly text or wholly as
        // fetched, never a mixture.
        if (high < 0 || low < 0) return asFetched;
        decoded.push_back(uint8_t(high * 16 + low));
    }
    return decoded;
}

// A5 R L, L payload bytes, XOR of R, L and the payload, 5A; from byte 0.
std::optional<std::vector<uint8_t>> referencePayload(const std::vector<uint8_t>& a, uint8_t r)
{
    // Five bytes is the frame with an empty payload, so a[2] can be read below.
    if (a.size() < 5 || a[0] != 0xA5 || a[1] != r) return std::nullopt;
    const size_t n = a[2];
    // The length is tested before a[4 + n] is read. Bytes after the 5A are allowed, because a
    // report is usually longer than its frame.
    if (a.size() < 5 + n || a[4 + n] != 0x5A) return std::nullopt;
    uint8_t check = 0;
    // Runs over R, L and the payload, leaving out the A5. For A5 81 01 07 87 5A, n is 1 and 81 ^
    // 01 ^ 07 = 87, which matches a[3 + n], so the payload is the single byte 07.
    for (size_t i = 1; i <= 2 + n; ++i) check ^= a[i];
    if (a[3 + n] != check) return std::nullopt;
    return std::vector<uint8_t>(a.begin() + 3, a.begin() + 3 + long(n));
}

// --- The decoder on its own ------------------------------------------------

void checkDecoding(std::span<const uint8_t> answer, size_t fetchedLength)
{
    // The library's buffer, exactly.
    auto report = std::make_unique<uint8_t[]>(TarrowLibrary::kReportBufferSize);
    // An answer longer than the buffer is cut; a shorter one leaves the zeros make_unique wrote
    // behind it.
    const size_t copied = std::min(answer.size(), size_t(TarrowLibrary::kReportBufferSize));
    std::memcpy(report.get(), answer.data(), copied);
    // This length comes from the input independently of the answer's size, so it can take in zeros
    // after the answer, but never bytes outside the buffer.
    fetchedLength = std::min(fetchedLength, size_t(TarrowLibrary::kReportBufferSize));
    // The reference is taken before decodeAnswer runs. The checks below want the decoded bytes at
    // the start of this same buffer, so text is decoded in place and the original digits are gone
    // afterwards.
    const std::vector<uint8_t> expected =
        referenceAnswer({report.get(), fetchedLength});

    const lf::Answer decoded =
        lf::decodeAnswer({report.get(), TarrowLibrary::kReportBufferSize}, fetchedLength);
    FUZZ_CHECK(decoded.bytes() == report.get());
    FUZZ_CHECK(decoded.length() <= fetchedLength);
    FUZZ_CHECK(std::vector<uint8_t>(decoded.bytes(), decoded.bytes() + decoded.length()) == expected);

    // The counter is wider than a byte on purpose: a uint8_t could never exceed 0xFF and the loop
    // would not end. Each code with the top bit set is tried, so a frame must be refused under
    // every code but its own.
    for (unsigned r = 0x80; r <= 0xFF; ++r) {
        const uint8_t code = uint8_t(r);
        const auto payload = referencePayload(expected, code);
        const bool status = lf::isStatusAnswer(decoded, code);
        FUZZ_CHECK(status == (payload && payload->empty()));
        const auto one = lf::oneByteAnswer(decoded, code);
        FUZZ_CHECK(one.has_value() == (payload && payload->size() == 1));
        if (one) FUZZ_CHECK(*one == (*payload)[0]);
        const auto counted = lf::countedAnswer(decoded, code);
        // A counted answer takes a payload of any length, zero included, so it must agree with the
        // reference on validity alone.
        FUZZ_CHECK(counted.has_value() == payload.has_value());
        if (counted) {
            FUZZ_CHECK(std::vector<uint8_t>(counted->begin(), counted->end()) == *payload);
            // The returned span must end inside the decoded answer, not merely hold the right
            // values.
            FUZZ_CHECK(counted->data() + counted->size() <= decoded.bytes() + decoded.length());
        }
        const auto block = lf::blockAnswer(decoded, code);
        FUZZ_CHECK(block.has_value() == (payload && payload->size() == lf::kDataBlockSize));
    }
}

// --- The commands ------------------------------------------------------------

enum class Shape { Status, OneByte, Counted, Block };
// Ties a command to the payload its answer must carry; run() derives both the expected verdict and
// the output sizes from the shape.
struct Command {
    uint8_t code;
    Shape shape;
};
const Command kCommands[] = {
    {lf::kGetVersion, Shape::Counted},  {lf::kSetIDFormat, Shape::Status},
    {lf::kGetIDFormat, Shape::OneByte}, {lf::kSetICFormat, Shape::Status},
    {lf::kGetICFormat, Shape::OneByte}, {lf::kSetIC7Format, Shape::Status},
    {lf::kGetIC7Format, Shape::OneByte}, {lf::kSetEndFormat, Shape::Status},
    {lf::kSetMode, Shape::Status},      {lf::kGetMode, Shape::OneByte},
    {lf::kWriteData, Shape::Status},    {lf::kReadData, Shape::Block},
};

// The arguments are fixed, so the outcome depends only on the command, the feature length and the
// answer. kReadData has no case of its own and takes the default, so a new entry in kCommands
// needs a case here or it would read data instead.
int32_t call(TarrowLibrary& library, uint8_t code, Output& data, Output& value)
{
    static const uint8_t kBlock[lf::kDataBlockSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                       11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    switch (code) {
    case lf::kGetVersion: return library.getVersion(data.get(), value.get());
    case lf::kSetIDFormat: return library.setIDFormat(5);
    case lf::kGetIDFormat: return library.getIDFormat(value.get());
    case lf::kSetICFormat: return library.setICFormat(2);
    case lf::kGetICFormat: return library.getICFormat(value.get());
    case lf::kSetIC7Format: return library.setICFormat2(3);
    case lf::kGetIC7Format: return library.getICFormat2(value.get());
    case lf::kSetEndFormat: return library.setEndFormat(1);
    case lf::kSetMode: return library.setMode(3);
    case lf::kGetMode: return library.getMode(value.get());
    case lf::kWriteData: {
        // The caller's 20 bytes, exactly, on the heap.
        Output block(lf::kDataBlockSize);
        std::memcpy(block.get(), kBlock, lf::kDataBlockSize);
        return library.writeData(block.get());
    }
    default: return library.readData(data.get());
    }
}

// Everything observable about one command. The defaulted comparison covers each field, so two runs
// differ if even a sleep or a sent report does.
struct Outcome {
    int32_t status;
    std::vector<uint8_t> data;
    std::vector<uint8_t> value;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint32_t> sleeps;
    bool operator==(const Outcome&) const = default;
};

// Builds a new reader, platform and library for each call, so nothing carries over between the two
// runs that are compared.
Outcome run(const Command& command, uint16_t featureLength, std::span<const uint8_t> answer)
{
    sim::VirtualReader virtualReader;
    virtualReader.setRawAnswer({answer.begin(), answer.end()});
    reader::platform::FakeHidPlatform hid;
    reader::platform::FakeInterface iface;
    iface.reader = &virtualReader;
    iface.featureLength = featureLength;
    hid.interfaces = {iface};
    TarrowLibrary library(hid);

    // The library can fetch no more than the reader's feature length or its own buffer, whichever
    // is smaller.
    const size_t transferLength =
        std::min<size_t>(featureLength, TarrowLibrary::kReportBufferSize);
    // The room each output is promised.
    size_t dataRoom = 0;
    // A frame spends five bytes around its payload: A5, R, L, the check byte and 5A. A 64-byte
    // transfer therefore promises room for 59. The test keeps the unsigned subtraction from
    // wrapping on transfers shorter than that.
    if (command.shape == Shape::Counted) dataRoom = transferLength > 5 ? transferLength - 5 : 0;
    if (command.shape == Shape::Block) dataRoom = lf::kDataBlockSize;
    // The other shapes get a data buffer of no bytes, and value is a single byte.
    Output data(dataRoom), value(1);
    const int32_t status = call(library, command.code, data, value);

    for (const auto& transfer : hid.transfers)
        FUZZ_CHECK(transfer.length <= TarrowLibrary::kReportBufferSize);
    FUZZ_CHECK(hid.openDeviceHandles() == 0);  // every command closes the reader

    // What the reader's report holds, and the verdict the reference gives.
    std::vector<uint8_t> report(answer.begin(),
                                answer.begin() + long(std::min(answer.size(), transferLength)));
    // A short answer is filled up with zeros to the transfer length, and the reference judges the
    // padded report.
    report.resize(transferLength, 0);
    // An answer carries its command's code plus 0x80.
    const auto payload =
        referencePayload(referenceAnswer(report), uint8_t(command.code + 0x80));
    bool accepted = false;
    switch (command.shape) {
    case Shape::Status: accepted = payload && payload->empty(); break;
    case Shape::OneByte: accepted = payload && payload->size() == 1; break;
    case Shape::Counted: accepted = payload.has_value(); break;
    case Shape::Block: accepted = payload && payload->size() == lf::kDataBlockSize; break;
    }

    // A reader with no feature report cannot be opened, whatever its answer holds, so this case
    // goes before the verdict.
    if (featureLength == 0) {
        FUZZ_CHECK(status == reader::TarrowLibrary::kNotOpened);
    } else {
        FUZZ_CHECK(status == (accepted ? reader::TarrowLibrary::kSuccess : reader::TarrowLibrary::kFailed));
    }
    // A failed command must leave the caller's buffers as they were, with no partial payload in
    // them.
    if (status != reader::TarrowLibrary::kSuccess) {
        FUZZ_CHECK(data.untouched() && value.untouched());
    } else if (command.shape == Shape::Counted) {
        FUZZ_CHECK(value[0] == payload->size());
        FUZZ_CHECK(payload->size() <= data.size());
        FUZZ_CHECK(std::equal(payload->begin(), payload->end(), data.get()));
    } else if (command.shape == Shape::OneByte) {
        FUZZ_CHECK(value[0] == (*payload)[0] && data.untouched());
    } else if (command.shape == Shape::Block) {
        FUZZ_CHECK(std::equal(payload->begin(), payload->end(), data.get()));
    } else {
        FUZZ_CHECK(data.untouched() && value.untouched());
    }

    Outcome outcome{status, data.copy(), value.copy(), {}, hid.sleeps};
    for (const auto& transfer : hid.transfers) outcome.sent.push_back(transfer.report);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Three header bytes and at least one byte of answer.
    if (size < 4) return 0;  // an empty answer would mean a well-behaved reader
    // The remainder makes every first byte valid: with 12 commands, 13 picks entry 1,
    // kSetIDFormat.
    const Command& command = kCommands[data[0] % std::size(kCommands)];
    // Bytes 0x40 0x01 give 0x0140, a length of 320.
    const uint16_t featureLength = uint16_t(data[1] | data[2] << 8);
    const std::span<const uint8_t> answer(data + 3, size - 3);
    checkDecoding(answer, featureLength);
    // The same answer gives the same result.
    FUZZ_CHECK(run(command, featureLength, answer) == run(command, featureLength, answer));
    return 0;
}
