/*
 * Walks a HID report descriptor item by item and works out the longest input, output and feature
 * report. Global items update a running state that Push and Pop save and restore; each main item
 * then adds its size times its count to the bit sum of its kind and report id. The sums become
 * byte lengths only after the walk, since fields of one report may be spread over the descriptor.
 */
#include "report_descriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace reader::platform {
namespace {

// Short item prefix: bits 7..4 tag, bits 3..2 type, bits 1..0 size code.
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
constexpr uint8_t kLongItemPrefix = 0xFE;

enum MainTag : uint8_t { kInput = 0x8, kOutput = 0x9, kFeature = 0xB, kCollection = 0xA };
enum GlobalTag : uint8_t {
    kUsagePage = 0x0,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB
};
enum LocalTag : uint8_t { kUsage = 0x0 };

struct GlobalState {
    uint32_t usagePage = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// kKinds is no kind but their number, and sizes the array of sums.
enum Kind { kInputKind, kOutputKind, kFeatureKind, kKinds };

// Bits are summed per report id; a report that never reached a byte
// boundary still occupies its last partial byte.
constexpr uint64_t kMaxBits = 8ull * 0xFFFE;

}  // namespace

std::optional<ReportLengths> parseReportLengths(std::span<const uint8_t> descriptor)
{
    std::array<std::map<uint32_t, uint64_t>, kKinds> bits;
    GlobalState global;
    std::vector<GlobalState> stack;
    ReportLengths lengths;
    uint32_t localUsage = 0;
    int depth = 0;
    bool sawTopCollection = false;

    size_t pos = 0;
    while (pos < descriptor.size()) {
        const uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            if (pos + 1 >= descriptor.size()) return std::nullopt;
            const size_t dataSize = descriptor[pos + 1];
            // A long item has three bytes before its data: prefix, data size and long tag. A data
            // size of 5 moves on by 8.
            pos += 3 + dataSize;
            if (pos > descriptor.size()) return std::nullopt;
            continue;
        }
        // Size code 3 stands for four data bytes, not three.
        static constexpr uint8_t kSizes[4] = {0, 1, 2, 4};
        const size_t size = kSizes[prefix & 0x3];
        if (pos + 1 + size > descriptor.size()) return std::nullopt;
        uint32_t value = 0;
        // Item data is little-endian: the bytes 34 12 give 0x1234.
        for (size_t i = 0; i < size; ++i) value |= uint32_t(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + size;

        const uint8_t type = (prefix >> 2) & 0x3;
        const uint8_t tag = prefix >> 4;
        if (type == kGlobal) {
            switch (tag) {
            case kUsagePage: global.usagePage = value; break;
            case kReportSize: global.reportSize = value; break;
            case kReportCount: global.reportCount = value; break;
            case kReportId: global.reportId = value; break;
            case kPush: stack.push_back(global); break;
            case kPop:
                if (stack.empty()) return std::nullopt;
                global = stack.back();
                stack.pop_back();
                break;
            default: break;
            }
        } else if (type == kLocal) {
            if (tag == kUsage) localUsage = value;
        } else if (type == kMain) {
            int kind = -1;
            switch (tag) {
            case kInput: kind = kInputKind; break;
            case kOutput: kind = kOutputKind; break;
            case kFeature: kind = kFeatureKind; break;
            case kCollection:
                // Only the first collection supplies the usage; nested and later top-level ones
                // leave it as it is.
                if (depth == 0 && !sawTopCollection) {
                    sawTopCollection = true;
                    lengths.usagePage = uint16_t(global.usagePage);
                    lengths.usage = uint16_t(localUsage & 0xFFFF);
                }
                ++depth;
                break;
            case 0xC:  // End Collection
                // An End Collection without an open one is ignored, so depth never goes below 0.
                if (depth > 0) --depth;
                break;
            default: break;
            }
            // The data flags of the item are not looked at, so constant padding counts towards the
            // length too.
            if (kind >= 0) {
                uint64_t& sum = bits[size_t(kind)][global.reportId];
                // Widened to 64 bits first: the largest 32-bit product plus a sum within kMaxBits
                // still fits, so nothing wraps before the check below.
                sum += uint64_t(global.reportSize) * global.reportCount;
                // At the limit a report has 0xFFFE bytes, and 0xFFFF with the id byte, the most a
                // uint16_t holds.
                if (sum > kMaxBits) return std::nullopt;
            }
            localUsage = 0;  // local items last until the next main item
        }
    }

    auto longest = [](const std::map<uint32_t, uint64_t>& perId) -> uint16_t {
        uint64_t most = 0;
        for (const auto& [id, count] : perId) most = std::max(most, count);
        // Rounds up to whole bytes and adds the id byte: 12 bits give 2 + 1 = 3, 64 bits give 8 +
        // 1 = 9.
        return most == 0 ? 0 : uint16_t((most + 7) / 8 + 1);
    };
    lengths.input = longest(bits[kInputKind]);
    lengths.output = longest(bits[kOutputKind]);
    lengths.feature = longest(bits[kFeatureKind]);
    return lengths;
}

}  // namespace reader::platform
