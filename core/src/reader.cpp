// Listing readers, opening the one chosen, and both command sets on it.
#include "reader/reader.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "discovery.h"
#include "newer_command_set.h"
#include "older_command_set.h"
#include "reader/reader_selection.h"

namespace reader {
namespace {

using namespace platform;

// Fills in what the interface record already tells. accessible and whyNot keep their defaults,
// since they depend on opening the reader, which is the caller's part.
ReaderInfo describe(const InterfaceRecord& interface, size_t position)
{
    ReaderInfo info;
    info.position = position;
    info.path = interface.path;
    info.node = interface.node.empty() ? interface.path : interface.node;
    info.serial = interface.serial;
    info.usbPath = interface.usbPath;
    info.vendorId = interface.vendorId;
    info.productId = interface.productId;
    info.bcdDevice = interface.release;
    info.featureReportLength = interface.featureReportLength;
    return info;
}

// Why a reader cannot be opened, as the platform decided: no permission, gone,
// or another reason.
Error openError(const Error& error, const std::string& node)
{
    Failure failure = Failure::OpenFailed;
    if (error.failure == Failure::AccessDenied || error.failure == Failure::Gone) failure = error.failure;
    return Error{failure, error.systemError, node};
}

// Anything but a missing interface list comes out as OutOfMemory, so a caller that opens readers
// must sort out a failed open before asking here.
Error searchError(const SearchResult& result)
{
    if (result.status == kNoInterfaceList) return Error{Failure::NoDeviceList};
    return Error{Failure::OutOfMemory};
}

}  // namespace

// Members are built in the order written, and both command sets are constructed from hid and
// connection, so those two must stay above them. For the same reason an Impl is not copied; Reader
// moves the pointer to it instead.
class Reader::Impl {
public:
    Impl(HidPlatform& platform, ReaderInfo readerInfo, Connection opened)
        : hid(platform), info(std::move(readerInfo)), connection(std::move(opened))
    {
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    HidPlatform& hid;
    ReaderInfo info;
    Connection connection;
    NewerCommandSet newer{hid, connection};
    OlderCommandSet older{hid, connection};
};

// Sorts text by its form alone, without looking at a reader: "3" is a position, "/dev/hidraw0" a
// node, another text starting with "/" a path and "A12" a serial. Empty text keeps the selector's
// default kind.
Selector Selector::parse(std::string_view text)
{
    Selector selector;
    selector.text = std::string(text);
    if (text.empty()) return selector;
    bool digits = true;
    for (const char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    // At most nine digits, 999999999, fit an unsigned long of 32 bits, so std::stoul cannot
    // overflow. Longer digit strings fall through to serial; "0001" becomes position 1.
    if (digits && text.size() < 10) {
        selector.kind = Kind::Position;
        selector.position = std::stoul(selector.text);
    } else if (text.starts_with("/dev/")) {
        selector.kind = Kind::Node;
    } else if (text.starts_with("/")) {
        selector.kind = Kind::Path;
    } else {
        selector.kind = Kind::Serial;
    }
    return selector;
}

// Comparisons are exact. A position is compared with the number the ReaderInfo carries, which is
// search order in listReaders and openReader but node order after attachedReaders.
bool Selector::matches(const ReaderInfo& reader) const
{
    switch (kind) {
    case Kind::First: return true;
    case Kind::Position: return reader.position == position;
    case Kind::Node: return reader.node == text;
    case Kind::Path: return reader.path == text;
    // A reader without a serial matches no serial selector, not even one with empty text.
    case Kind::Serial: return reader.serial && *reader.serial == text;
    }
    return false;
}

// The callback answers PassOver for each reader, so the search chooses none. A reader that fails
// to open is still listed, with accessible false and whyNot set.
Result<std::vector<ReaderInfo>> listReaders(HidPlatform& hid, Observer* observer)
{
    std::vector<ReaderInfo> readers;
    Connection connection;
    const SearchResult result =
        searchReaders(hid, observer, connection, [&](const InterfaceRecord& interface) {
            ReaderInfo info = describe(interface, readers.size() + 1);
            // Whether it opens for transfers is known only by opening it.
            const auto device = hid.open(interface.path);
            info.accessible = device.ok();
            // openError reads info.node, so this has to come before info is moved into the list.
            if (!device) info.whyNot = openError(device.error(), info.node);
            readers.push_back(std::move(info));
            return Choice::PassOver;
        });
    if (result.error) return searchError(result);
    return readers;
}

Result<Reader> openReader(HidPlatform& hid, const Selector& selector, Observer* observer)
{
    // A chosen reader is found in the one order and numbering every program
    // shows (attachedReaders), and only when it is the one that fits.
    if (selector.kind != Selector::Kind::First) {
        const auto listed = attachedReaders(hid, observer);
        if (!listed) return listed.error();
        if (listed->empty()) return Error{Failure::NoReader};
        std::vector<ReaderInfo> matching;
        std::copy_if(listed->begin(), listed->end(), std::back_inserter(matching),
                     [&selector](const ReaderInfo& reader) { return selector.matches(reader); });
        if (matching.empty()) return Error{Failure::NotFound, 0, selector.text};
        if (matching.size() > 1) return Error{Failure::Ambiguous, 0, selector.text};
        return openListed(hid, matching.front(), observer);
    }
    Connection connection;
    size_t readersSeen = 0;
    ReaderInfo chosen;
    const SearchResult result =
        searchReaders(hid, observer, connection, [&](const InterfaceRecord& interface) {
            ReaderInfo info = describe(interface, ++readersSeen);
            if (!selector.matches(info)) return Choice::PassOver;
            chosen = std::move(info);
            return Choice::Open;
        });
    if (result.status == kOpened) {
        chosen.accessible = true;
        auto impl = std::make_unique<Reader::Impl>(hid, std::move(chosen), std::move(connection));
        impl->newer.setObserver(observer);
        impl->older.setObserver(observer);
        return Reader(std::move(impl));
    }
    if (result.chosen && result.error) return openError(*result.error, chosen.node);
    if (result.error) return searchError(result);
    if (readersSeen == 0) return Error{Failure::NoReader};
    return Error{Failure::NotFound, 0, selector.text};
}

// Opens by the listed path without a new search, so the reader keeps the position it had in the
// listing.
Result<Reader> openListed(HidPlatform& hid, const ReaderInfo& reader, Observer* observer)
{
    // The listing opened it a moment ago: a node that is gone now went away
    // with its reader; no access rule would bring it back.
    auto device = hid.open(reader.path);
    if (!device) return openError(device.error(), reader.node);
    Connection connection;
    connection.device = std::move(*device);
    // Nothing here asks the device for this length, so the listing's value has to be the right one
    // for transfers.
    connection.featureReportLength = reader.featureReportLength;
    ReaderInfo info = reader;
    info.accessible = true;
    info.whyNot.reset();
    auto impl = std::make_unique<Reader::Impl>(hid, std::move(info), std::move(connection));
    impl->newer.setObserver(observer);
    impl->older.setObserver(observer);
    return Reader(std::move(impl));
}

Reader::Reader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Reader::Reader(Reader&& other) noexcept = default;
Reader& Reader::operator=(Reader&& other) noexcept = default;
// This and the moves are defined here, where Impl is complete, because std::unique_ptr needs the
// full type to delete it. A moved-from Reader holds no Impl and may only be assigned to or
// destroyed.
Reader::~Reader() = default;

const ReaderInfo& Reader::info() const
{
    return impl_->info;
}

// Each command set is given the observer separately, so both are changed together; otherwise
// commands of one set would still go to the earlier observer.
void Reader::setObserver(Observer* observer)
{
    impl_->newer.setObserver(observer);
    impl_->older.setObserver(observer);
}

namespace {

// An error of a command on this reader names the reader.
Error aboutReader(Error error, const ReaderInfo& info)
{
    // A subject set nearer the failure is kept; just an empty one is filled in.
    if (error.subject.empty()) error.subject = info.node;
    return error;
}

template <typename T>
Result<T> aboutReader(Result<T> result, const ReaderInfo& info)
{
    if (!result) return aboutReader(result.error(), info);
    return result;
}

Status aboutReader(Status status, const ReaderInfo& info)
{
    // Status is the other way round from Result: it converts to true when it holds an error, so
    // success is the empty one.
    if (status) return aboutReader(std::move(*status), info);
    return status;
}

}  // namespace

// Newer command set.
Result<std::vector<uint8_t>> Reader::version() { return aboutReader(impl_->newer.version(), impl_->info); }
Result<std::vector<uint8_t>> Reader::idFormats() { return aboutReader(impl_->newer.idFormats(), impl_->info); }
Result<std::vector<uint8_t>> Reader::icFormats() { return aboutReader(impl_->newer.icFormats(), impl_->info); }
Result<std::vector<uint8_t>> Reader::ic7Formats() { return aboutReader(impl_->newer.ic7Formats(), impl_->info); }
Result<uint8_t> Reader::enter() { return aboutReader(impl_->newer.enter(), impl_->info); }
Result<uint8_t> Reader::mode()
{
    auto mode = impl_->newer.mode();
    // No reader works in mode 0: an answer saying so is a wrong one.
    if (mode && *mode == 0) return aboutReader(Error{Failure::WrongAnswer}, impl_->info);
    return aboutReader(std::move(mode), impl_->info);
}
Status Reader::setIdFormats(std::span<const uint8_t> codes)
{
    return aboutReader(impl_->newer.setIdFormats(codes.data(), codes.size()), impl_->info);
}
Status Reader::setIcFormats(std::span<const uint8_t> codes)
{
    return aboutReader(impl_->newer.setIcFormats(codes.data(), codes.size()), impl_->info);
}
Status Reader::setIc7Formats(std::span<const uint8_t> codes)
{
    return aboutReader(impl_->newer.setIc7Formats(codes.data(), codes.size()), impl_->info);
}
Status Reader::setEnter(uint8_t value) { return aboutReader(impl_->newer.setEnter(value), impl_->info); }
Status Reader::setMode(uint8_t value) { return aboutReader(impl_->newer.setMode(value), impl_->info); }

// Older command set.
Result<std::vector<uint8_t>> Reader::lfVersion() { return aboutReader(impl_->older.version(), impl_->info); }
Result<uint8_t> Reader::lfIdFormat() { return aboutReader(impl_->older.idFormat(), impl_->info); }
Result<uint8_t> Reader::lfIcFormat() { return aboutReader(impl_->older.icFormat(), impl_->info); }
Result<uint8_t> Reader::lfIc7Format() { return aboutReader(impl_->older.ic7Format(), impl_->info); }
Result<uint8_t> Reader::lfMode() { return aboutReader(impl_->older.mode(), impl_->info); }
Status Reader::lfSetIdFormat(uint8_t code) { return aboutReader(impl_->older.setIdFormat(code), impl_->info); }
Status Reader::lfSetIcFormat(uint8_t code) { return aboutReader(impl_->older.setIcFormat(code), impl_->info); }
Status Reader::lfSetIc7Format(uint8_t code) { return aboutReader(impl_->older.setIc7Format(code), impl_->info); }
Status Reader::lfSetEndFormat(uint8_t code) { return aboutReader(impl_->older.setEndFormat(code), impl_->info); }
Status Reader::lfSetMode(uint8_t value) { return aboutReader(impl_->older.setMode(value), impl_->info); }
Result<Reader::DataBlock> Reader::readData() { return aboutReader(impl_->older.readData(), impl_->info); }
Status Reader::writeData(const DataBlock& block) { return aboutReader(impl_->older.writeData(block), impl_->info); }

// Raw reports.
Status Reader::sendReport(std::span<const uint8_t> report)
{
    // Longer than the reader's feature report, it would go out cut off.
    if (report.size() > impl_->newer.transferLength())
        return Error{Failure::ArgumentOutOfRange, 0, impl_->info.node};
    // A report of exactly transferLength() passes the check above, as does a shorter one.
    return aboutReader(impl_->newer.setFeature(report.data(), report.size()), impl_->info);
}
Result<std::vector<uint8_t>> Reader::fetchReport(uint8_t reportId)
{
    // getFeature() takes no id, so reportId reaches the fetch through this call alone; it must
    // come first.
    impl_->newer.askForReport(reportId);
    const auto report = impl_->newer.getFeature();
    if (!report) return aboutReader(report.error(), impl_->info);
    return std::vector<uint8_t>(report->begin(), report->end());
}

}  // namespace reader
