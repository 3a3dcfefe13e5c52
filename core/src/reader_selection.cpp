/*
 * Puts the readers found into a numbered list and picks from it by free text. attachedReaders
 * sorts by node and renumbers; readersMatching tries the text under several readings against such
 * a list, and findReader accepts the outcome when a single reader is left. The last two work on
 * the list passed in and open nothing.
 */
#include "reader/reader_selection.h"

#include <algorithm>
#include <cstdlib>

namespace reader {
namespace {

// "/dev/hidraw12" gives 12, so hidraw2 sorts before hidraw10. Without digits at the end it is -1,
// which sorts first.
long nodeNumber(const std::string& node)
{
    const auto digits = node.find_last_not_of("0123456789");
    return digits + 1 < node.size() ? std::atol(node.c_str() + digits + 1) : -1;
}

}  // namespace

Result<std::vector<ReaderInfo>> attachedReaders(platform::HidPlatform& hid, Observer* observer)
{
    auto listed = listReaders(hid, observer);
    if (!listed) return listed;
    std::vector<ReaderInfo>& readers = listed.value();
    std::stable_sort(readers.begin(), readers.end(), [](const ReaderInfo& a, const ReaderInfo& b) {
        return nodeNumber(a.node) < nodeNumber(b.node);
    });
    for (size_t i = 0; i < readers.size(); ++i) readers[i].position = i + 1;
    return listed;
}

std::vector<ReaderInfo> readersMatching(const std::vector<ReaderInfo>& readers, const std::string& text)
{
    if (text.empty()) return {};
    // Any text may be a serial: serials are often numbers ("0001",
    // "12345678") and may look like paths. All digits are a position as
    // well when written as one ("3").
    Selector serial;
    serial.kind = Selector::Kind::Serial;
    serial.text = text;
    std::vector<Selector> selectors = {serial};
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    // "3" is tried as serial and position, "0001" as serial alone.
    if (!digits || (text.size() < 10 && (text.size() == 1 || text[0] != '0')))
        selectors.push_back(Selector::parse(text));
    // A node without /dev/ and a sysfs path without /sys are taken as well.
    if (text.find('/') == std::string::npos && text.starts_with("hidraw"))
        selectors.push_back(Selector::parse("/dev/" + text));
    if (text.starts_with("/") && !text.starts_with("/sys/")) selectors.push_back(Selector::parse("/sys" + text));

    std::vector<ReaderInfo> matching;
    // Going by reader, not by selector, adds a reader once even if two selectors match it.
    for (const ReaderInfo& candidate : readers) {
        const bool matches = std::any_of(selectors.begin(), selectors.end(), [&](const Selector& selector) {
            return selector.kind != Selector::Kind::First && selector.matches(candidate);
        });
        if (matches) matching.push_back(candidate);
    }
    return matching;
}

std::optional<ReaderInfo> findReader(const std::vector<ReaderInfo>& readers, const std::string& text)
{
    std::vector<ReaderInfo> matching = readersMatching(readers, text);
    // Several matches count as none: "3" may be one reader's position and another's serial.
    if (matching.size() != 1) return std::nullopt;
    return std::move(matching.front());
}

}  // namespace reader
