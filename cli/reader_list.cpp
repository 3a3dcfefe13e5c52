#include "reader_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace corvanectl {

namespace {

long nodeNumber(const std::string& node)
{
    const auto digits = node.find_last_not_of("0123456789");
    return digits + 1 < node.size() ? std::atol(node.c_str() + digits + 1) : -1;
}

}  // namespace

reader::Result<std::vector<ReaderInfo>> attachedReaders(reader::platform::HidPlatform& hid,
                                                        reader::Observer* observer)
{
    auto listed = reader::listReaders(hid, observer);
    if (!listed) return listed;
    std::vector<ReaderInfo>& readers = listed.value();
    std::stable_sort(readers.begin(), readers.end(), [](const ReaderInfo& a, const ReaderInfo& b) {
        return nodeNumber(a.node) < nodeNumber(b.node);
    });
    for (size_t i = 0; i < readers.size(); ++i) readers[i].position = i + 1;
    return listed;
}

std::vector<ReaderInfo> readersMatching(const std::vector<ReaderInfo>& readers,
                                        const std::string& text)
{
    if (text.empty()) return {};
    // Any text may be a serial: serials are often numbers ("0001",
    // "12345678") and may look like paths. All digits are a position as
    // well when written as one ("3").
    reader::Selector serial;
    serial.kind = reader::Selector::Kind::Serial;
    serial.text = text;
    std::vector<reader::Selector> selectors = {serial};
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || (text.size() < 10 && (text.size() == 1 || text[0] != '0')))
        selectors.push_back(reader::Selector::parse(text));
    // A node without /dev/ and a sysfs path without /sys are taken as well.
    if (text.find('/') == std::string::npos && text.starts_with("hidraw"))
        selectors.push_back(reader::Selector::parse("/dev/" + text));
    if (text.starts_with("/") && !text.starts_with("/sys/"))
        selectors.push_back(reader::Selector::parse("/sys" + text));

    std::vector<ReaderInfo> matching;
    for (const ReaderInfo& candidate : readers) {
        const bool matches = std::any_of(selectors.begin(), selectors.end(), [&](const auto& selector) {
            return selector.kind != reader::Selector::Kind::First && selector.matches(candidate);
        });
        if (matches) matching.push_back(candidate);
    }
    return matching;
}

std::optional<ReaderInfo> findReader(const std::vector<ReaderInfo>& readers,
                                     const std::string& text)
{
    // A text that fits several readers (a serial they share, a number that
    // is one reader's position and another's serial) chooses none: a guess
    // would configure a reader the technician did not mean.
    std::vector<ReaderInfo> matching = readersMatching(readers, text);
    if (matching.size() != 1) return std::nullopt;
    return std::move(matching.front());
}

int openErrorOf(const ReaderInfo& reader)
{
    return reader.whyNot ? reader.whyNot->systemError : 0;
}

std::string accessAdvice(const ReaderInfo& reader, int systemError)
{
    return reader.node + " cannot be opened for reading and writing (" +
           (systemError ? std::strerror(systemError) : "no access") +
           "). Install the udev rule that grants the user at the seat access to the reader:\n"
           "  " + reader::accessHint(reader) +
           "\n(the rule 70-rfid-reader.rules ships in the library package and in packaging/ of "
           "the sources)";
}

Fault faultOf(const reader::Error& error, const std::string& node, const std::string& what)
{
    using reader::Failure;
    switch (error.failure) {
    case Failure::NoDeviceList:
    case Failure::NoReader:
        return {ExitStatus::NoReader, "no reader attached"};
    case Failure::NotFound:
        return {ExitStatus::NoReader, error.describe()};
    case Failure::AccessDenied:
    case Failure::OpenFailed: {
        ReaderInfo reader;
        reader.node = node;
        return {ExitStatus::NoAccess, accessAdvice(reader, error.systemError)};
    }
    case Failure::Gone:
        return {ExitStatus::TransferFailed, node + ": the reader went away while " + what};
    case Failure::TransferFailed:
    case Failure::OutOfMemory:
        return {ExitStatus::TransferFailed,
                node + ": " + reader::reasonOf(error.failure) + " while " + what +
                    (error.systemError ? std::string(" (") + std::strerror(error.systemError) + ")"
                                       : std::string())};
    case Failure::NoAnswer:
    case Failure::WrongAnswer:
    case Failure::Refused:
        return {ExitStatus::ReaderRefused, node + ": the reader refused or answered wrongly when " +
                                               what + " (" + reader::reasonOf(error.failure) + ")"};
    case Failure::ArgumentOutOfRange:
    case Failure::CodeOutOfRange:
    case Failure::BadArgument:
        return {ExitStatus::BadInput, node + ": " + error.describe() + " when " + what};
    }
    return {ExitStatus::TransferFailed, node + ": " + error.describe()};
}

}  // namespace corvanectl
