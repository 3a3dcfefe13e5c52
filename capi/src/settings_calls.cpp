// One setting at a time: each call is one step on the open reader, named
// as corvanectl names it in its messages ("setting the mode").
#include <cstring>

#include "boundary.h"
#include "provision/apply.h"

using corvane::fail;
using corvane::guarded;
using corvane::handOut;
using provision::Failure;
using provision::Problem;
using reader::Reader;

namespace {

// One row for each list of format codes, so that one getter and one setter function serve them all
// through member pointers. The name is the tail of the step's wording: "reading " or "setting "
// goes in front of it, and the message about too little room uses it as it stands.
struct FormatCalls {
    const char* name;
    reader::Result<std::vector<uint8_t>> (Reader::*get)();
    reader::Status (Reader::*set)(std::span<const uint8_t>);
};
// A row's position is the list number a caller passes, so the order here is part of the C
// interface. The assertions below pin the public constants but cannot see the rows: swapping two
// rows would still compile and send codes to the wrong list.
constexpr FormatCalls kFormatCalls[] = {
    {"the ID formats", &Reader::idFormats, &Reader::setIdFormats},
    {"the IC formats", &Reader::icFormats, &Reader::setIcFormats},
    {"the 7UID formats", &Reader::ic7Formats, &Reader::setIc7Formats},
};

// The same arrangement for settings that are a single byte rather than a list.
struct OlderCalls {
    const char* name;
    reader::Result<uint8_t> (Reader::*get)();  // null: the reader does not report it
    reader::Status (Reader::*set)(uint8_t);
};
// Indexed by the LF constants, in their order. The LF end format keeps its row although it has no
// getter, since it can still be set and the LF mode after it has to stay at index 4.
constexpr OlderCalls kOlderCalls[] = {
    {"the LF ID format", &Reader::lfIdFormat, &Reader::lfSetIdFormat},
    {"the LF IC format", &Reader::lfIcFormat, &Reader::lfSetIcFormat},
    {"the LF IC2 format", &Reader::lfIc7Format, &Reader::lfSetIc7Format},
    {"the LF end format", nullptr, &Reader::lfSetEndFormat},
    {"the LF mode", &Reader::lfMode, &Reader::lfSetMode},
};

// Callers index the tables with these constants, so their values have to match the row positions.
static_assert(CORVANE_ID_FORMATS == 0 && CORVANE_IC_FORMATS == 1 && CORVANE_IC7_FORMATS == 2);
static_assert(CORVANE_LF_ID_FORMAT == 0 && CORVANE_LF_IC_FORMAT == 1 && CORVANE_LF_IC7_FORMAT == 2 &&
              CORVANE_LF_END_FORMAT == 3 && CORVANE_LF_MODE == 4);
// The data block calls copy as many bytes as the core's block holds, into and out of an array the
// caller sized with the public constant.
static_assert(CORVANE_DATA_BLOCK_SIZE == Reader::kDataBlockSize);

// Gives the row at an index from the caller, or null outside the table: index 3 is null for the
// three format lists and the LF end format for the older calls. It is looked up before the step
// starts, and null becomes a message inside it.
template <typename Table>
const auto* entryOf(const Table& table, int index)
{
    return index >= 0 && size_t(index) < std::size(table) ? &table[index] : nullptr;
}

// Words a refused number: "mode" and 4 give "mode 4 is none; nothing was sent". That promise holds
// because callers return it before they use the steps.
Failure noSuch(const char* what, int value)
{
    return {Problem::BadInput, std::string(what) + " " + std::to_string(value) + " is none; nothing was sent"};
}

// Runs one step on the reader; the body gives the step's failure.
template <typename Body>
int step(corvane_reader* reader, Body&& body)
{
    // The handle is dereferenced here, before guarded takes over, so each caller has to turn a
    // null reader away first.
    corvane_context* ctx = &reader->context;
    return guarded(ctx, [&] {
        provision::Steps steps(*reader->reader, reader->notice);
        const Failure failure = body(steps);
        return failure ? fail(ctx, failure) : CORVANE_OK;
    });
}

// Works in two stages: the step reads the bytes and turns them into text, then the string is
// handed out under a guarded call of its own. After a failed read the text is dropped and the
// caller's pointer is not touched here.
int versionOf(corvane_reader* reader, char** version, const char* what,
              reader::Result<std::vector<uint8_t>> (Reader::*getter)())
{
    if (!reader || !version) return CORVANE_E_BAD_INPUT;
    std::string text;
    const int status = step(reader, [&](provision::Steps& steps) {
        std::vector<uint8_t> bytes;
        Failure failure = steps.read(what, bytes, getter);
        text = provision::versionText(bytes);
        return failure;
    });
    return status ? status : guarded(&reader->context, [&] { return handOut(&reader->context, text, version); });
}

}  // namespace

extern "C" {

int corvane_get_version(corvane_reader* reader, char** version)
{
    return versionOf(reader, version, "reading the version", &Reader::version);
}

int corvane_lf_get_version(corvane_reader* reader, char** version)
{
    return versionOf(reader, version, "reading the LF version", &Reader::lfVersion);
}

int corvane_get_formats(corvane_reader* reader, int list, uint8_t* codes, size_t capacity, size_t* count)
{
    const FormatCalls* calls = entryOf(kFormatCalls, list);
    // Null codes are accepted with a capacity of 0, which lets a caller ask for the count alone.
    if (!reader || !count || (!codes && capacity > 0)) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) -> Failure {
        if (!calls) return noSuch("format list", list);
        std::vector<uint8_t> held;
        if (Failure failure = steps.read(std::string("reading ") + calls->name, held, calls->get)) return failure;
        *count = held.size();
        if (held.size() > capacity)
            return {Problem::BadInput, steps.node() + ": " + calls->name + " hold " + std::to_string(held.size()) +
                                           " codes, more than the " + std::to_string(capacity) + " given room"};
        // With nothing held, codes may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!held.empty()) std::memcpy(codes, held.data(), held.size());
        return {};
    });
}

int corvane_set_formats(corvane_reader* reader, int list, const uint8_t* codes, size_t count)
{
    const FormatCalls* calls = entryOf(kFormatCalls, list);
    // An empty list may come with a null pointer; it reaches the setter as an empty span.
    if (!reader || (!codes && count > 0)) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) -> Failure {
        // Refused inside the step, not beside the null checks, so that the failure passes through
        // fail with its message.
        if (!calls) return noSuch("format list", list);
        const std::span<const uint8_t> given(codes, count);
        return steps.write(std::string("setting ") + calls->name, calls->set, given);
    });
}

int corvane_get_prefix(corvane_reader* reader, int* on)
{
    if (!reader || !on) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) {
        uint8_t held = 0;
        Failure failure = steps.read("reading the prefix", held, &Reader::enter);
        // The caller's value changes on success alone; a failed read leaves it as it was.
        if (!failure) *on = reader::prefix::isOn(held) ? 1 : 0;
        return failure;
    });
}

int corvane_set_prefix(corvane_reader* reader, int on)
{
    if (!reader) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) {
        // Any nonzero value counts as on, negative ones included.
        return steps.write("setting the prefix", &Reader::setEnter, reader::prefix::valueOf(on != 0));
    });
}

int corvane_get_mode(corvane_reader* reader, int* mode)
{
    if (!reader || !mode) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) {
        uint8_t held = 0;
        Failure failure = steps.read("reading the mode", held, &Reader::mode);
        if (!failure) *mode = held;
        return failure;
    });
}

int corvane_set_mode(corvane_reader* reader, int mode)
{
    if (!reader) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) -> Failure {
        // Checked while still an int: cast to a byte first, 257 would pass as mode 1.
        if (mode < 1 || mode > 3) return noSuch("mode", mode);
        return steps.write("setting the mode", &Reader::setMode, uint8_t(mode));
    });
}

int corvane_lf_get(corvane_reader* reader, int setting, int* value)
{
    const OlderCalls* calls = entryOf(kOlderCalls, setting);
    if (!reader || !value) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) -> Failure {
        // Covers two cases: a number outside the table, and the LF end format, whose null getter
        // must not be called.
        if (!calls || !calls->get) return noSuch("readable LF setting", setting);
        uint8_t held = 0;
        Failure failure = steps.read(std::string("reading ") + calls->name, held, calls->get);
        if (!failure) *value = held;
        return failure;
    });
}

int corvane_lf_set(corvane_reader* reader, int setting, int value)
{
    const OlderCalls* calls = entryOf(kOlderCalls, setting);
    if (!reader) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) -> Failure {
        if (!calls) return noSuch("LF setting", setting);
        // The range is that of a byte, as the cast below would turn 256 into 0. Whether the
        // setting has such a code is not checked here.
        if (value < 0 || value > 255) return noSuch("LF code", value);
        return steps.write(std::string("setting ") + calls->name, calls->set, uint8_t(value));
    });
}

int corvane_read_data(corvane_reader* reader, uint8_t block[CORVANE_DATA_BLOCK_SIZE])
{
    // An array parameter is a plain pointer in C and C++, so it can be null, and its stated size
    // is not enforced.
    if (!reader || !block) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) {
        // Read into a local block first, so a failed read leaves the caller's bytes unchanged.
        Reader::DataBlock held{};
        Failure failure = steps.read("reading the data block", held, &Reader::readData);
        if (!failure) std::memcpy(block, held.data(), held.size());
        return failure;
    });
}

int corvane_write_data(corvane_reader* reader, const uint8_t block[CORVANE_DATA_BLOCK_SIZE])
{
    if (!reader || !block) return CORVANE_E_BAD_INPUT;
    return step(reader, [&](provision::Steps& steps) {
        Reader::DataBlock given{};
        // Copies a full block whatever the caller filled in, so a shorter buffer would be read
        // past its end.
        std::memcpy(given.data(), block, given.size());
        return steps.write("writing the data block", &Reader::writeData, given);
    });
}

}  // extern "C"
