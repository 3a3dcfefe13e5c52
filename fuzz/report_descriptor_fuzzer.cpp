// The report-descriptor parser against any descriptor a device could carry,
// and both libraries' transfers with the feature length it yields.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fake_platform.h"
#include "fuzz_check.h"
#include "pellix_library.h"
#include "report_descriptor.h"
#include "tarrow_library.h"
#include "virtual_reader.h"

namespace {

using reader::platform::ReportLengths;

// Where each item ends, walked without the parser: a short item is its
// prefix and 0, 1, 2 or 4 data bytes; a long item (0xFE) its prefix, size,
// tag and data.
std::vector<size_t> itemEnds(std::span<const uint8_t> descriptor)
{
    static constexpr size_t kSizes[4] = {0, 1, 2, 4};
    std::vector<size_t> ends;
    size_t pos = 0;
    while (pos < descriptor.size()) {
        const uint8_t prefix = descriptor[pos];
        if (prefix == 0xFE) {
            if (pos + 1 >= descriptor.size()) break;
            pos += 3 + descriptor[pos + 1];
        } else {
            pos += 1 + kSizes[prefix & 0x3];
        }
        if (pos > descriptor.size()) break;
        ends.push_back(pos);
    }
    return ends;
}

bool operator==(const ReportLengths& a, const ReportLengths& b)
{
    return a.input == b.input && a.output == b.output && a.feature == b.feature &&
           a.usagePage == b.usagePage && a.usage == b.usage;
}

// A length is 0 (no report of that kind) or at least one data byte and the id.
bool plausible(uint16_t length) { return length == 0 || length >= 2; }

// Both libraries' transfers with a reader of this feature report length.
void checkTransfers(uint16_t featureLength)
{
    sim::VirtualReader virtualReader;
    reader::platform::FakeHidPlatform hid;
    reader::platform::FakeInterface iface;
    iface.reader = &virtualReader;
    iface.featureLength = featureLength;
    hid.interfaces = {iface};

    reader::PellixLibrary pellix(hid, nullptr);
    pellix.open();
    auto data = std::make_unique<uint8_t[]>(26);
    auto length = std::make_unique<uint8_t[]>(1);
    pellix.getVersion(data.get(), length.get());
    pellix.close();
    for (const auto& transfer : hid.transfers)
        FUZZ_CHECK(transfer.length <= reader::PellixLibrary::kReportBufferSize);

    hid.transfers.clear();
    reader::TarrowLibrary tarrow(hid);
    auto code = std::make_unique<uint8_t[]>(1);
    tarrow.getIDFormat(code.get());
    for (const auto& transfer : hid.transfers)
        FUZZ_CHECK(transfer.length <= reader::TarrowLibrary::kReportBufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser's input, exactly, on the heap.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    std::copy(data, data + size, copy.get());
    const std::span<const uint8_t> descriptor(copy.get(), size);

    const auto lengths = reader::platform::parseReportLengths(descriptor);
    // The same descriptor gives the same lengths.
    const auto again = reader::platform::parseReportLengths(descriptor);
    FUZZ_CHECK(lengths.has_value() == again.has_value());
    if (!lengths) return 0;
    FUZZ_CHECK(*lengths == *again);
    FUZZ_CHECK(plausible(lengths->input) && plausible(lengths->output) &&
               plausible(lengths->feature));

    // A descriptor cut after any whole item is still walkable and declares
    // no longer reports: lengths only grow as items are added.
    const auto ends = itemEnds(descriptor);
    if (!ends.empty()) {
        const size_t cut = ends[size % ends.size()];
        const auto prefix = reader::platform::parseReportLengths(descriptor.first(cut));
        FUZZ_CHECK(prefix.has_value());
        FUZZ_CHECK(prefix->input <= lengths->input && prefix->output <= lengths->output &&
                   prefix->feature <= lengths->feature);
    }

    checkTransfers(lengths->feature);
    return 0;
}
