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

std::optional<ReaderInfo> findReader(const std::vector<ReaderInfo>& readers,
                                     const std::string& text)
{
    // A node without /dev/ and a sysfs path without /sys are taken as well.
    std::vector<reader::Selector> selectors = {reader::Selector::parse(text)};
    if (text.find('/') == std::string::npos && text.starts_with("hidraw"))
        selectors.push_back(reader::Selector::parse("/dev/" + text));
    if (text.starts_with("/") && !text.starts_with("/sys/"))
        selectors.push_back(reader::Selector::parse("/sys" + text));
    for (const reader::Selector& selector : selectors)
        for (const ReaderInfo& candidate : readers)
            if (selector.kind != reader::Selector::Kind::First && selector.matches(candidate))
                return candidate;
    return std::nullopt;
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
