// Listing readers, opening the one chosen, and both command sets on it.
#include "reader/reader.h"

#include <cctype>

#include "discovery.h"
#include "newer_command_set.h"
#include "older_command_set.h"

namespace reader {
namespace {

using namespace platform;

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

Error searchError(const SearchResult& result)
{
    if (result.status == kNoInterfaceList) return Error{Failure::NoDeviceList};
    return Error{Failure::OutOfMemory};
}

}  // namespace

class Reader::Impl {
public:
    Impl(HidPlatform& platform, ReaderInfo readerInfo, Connection opened)
        : hid(platform), info(std::move(readerInfo)), connection(std::move(opened))
    {
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Status status(int32_t code, const Error& failure) const
    {
        if (code == 0) return std::nullopt;
        Error error = failure;
        if (error.subject.empty()) error.subject = info.node;
        return error;
    }

    HidPlatform& hid;
    ReaderInfo info;
    Connection connection;
    NewerCommandSet newer{hid, connection};
    OlderCommandSet older{hid, connection};
};

std::string accessHint(const ReaderInfo& reader)
{
    return "grant access to " + reader.node +
           " with the udev rule: sudo cp packaging/70-rfid-reader.rules /etc/udev/rules.d/ && "
           "sudo udevadm control --reload && sudo udevadm trigger";
}

Selector Selector::parse(std::string_view text)
{
    Selector selector;
    selector.text = std::string(text);
    if (text.empty()) return selector;
    bool digits = true;
    for (const char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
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

bool Selector::matches(const ReaderInfo& reader) const
{
    switch (kind) {
    case Kind::First: return true;
    case Kind::Position: return reader.position == position;
    case Kind::Node: return reader.node == text;
    case Kind::Path: return reader.path == text;
    case Kind::Serial: return reader.serial && *reader.serial == text;
    }
    return false;
}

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
            if (!device) info.whyNot = openError(device.error(), info.node);
            readers.push_back(std::move(info));
            return Choice::PassOver;
        });
    if (result.error) return searchError(result);
    return readers;
}

Result<Reader> openReader(HidPlatform& hid, const Selector& selector, Observer* observer)
{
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

Result<Reader> openListed(HidPlatform& hid, const ReaderInfo& reader, Observer* observer)
{
    // The listing opened it a moment ago: a node that is gone now went away
    // with its reader; no access rule would bring it back.
    auto device = hid.open(reader.path);
    if (!device) return openError(device.error(), reader.node);
    Connection connection;
    connection.device = std::move(*device);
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
Reader::~Reader() = default;

const ReaderInfo& Reader::info() const
{
    return impl_->info;
}

void Reader::setObserver(Observer* observer)
{
    impl_->newer.setObserver(observer);
    impl_->older.setObserver(observer);
}

namespace {

// Room for any list answer: the frame's payload never exceeds the report.
constexpr size_t kListRoom = 256;

template <typename Get>
Result<std::vector<uint8_t>> listFrom(Reader::Impl& impl, const Error& failure, Get&& get)
{
    uint8_t data[kListRoom] = {};
    uint8_t length = 0;
    if (const Status status = impl.status(get(data, &length), failure)) return *status;
    return std::vector<uint8_t>(data, data + length);
}

template <typename Get>
Result<uint8_t> valueFrom(Reader::Impl& impl, const Error& failure, Get&& get)
{
    uint8_t value = 0;
    if (const Status status = impl.status(get(&value), failure)) return *status;
    return value;
}

uint8_t countOf(std::span<const uint8_t> codes)
{
    // A count beyond a byte is out of every command's range; 0 says so.
    return codes.size() > 255 ? 0 : uint8_t(codes.size());
}

}  // namespace

// Newer command set.
Result<std::vector<uint8_t>> Reader::version()
{
    auto& n = impl_->newer;
    return listFrom(*impl_, n.lastFailure(), [&](uint8_t* d, uint8_t* l) { return n.getVersion(d, l); });
}
Result<std::vector<uint8_t>> Reader::idFormats()
{
    auto& n = impl_->newer;
    return listFrom(*impl_, n.lastFailure(), [&](uint8_t* d, uint8_t* l) { return n.getIDFormat(d, l); });
}
Result<std::vector<uint8_t>> Reader::icFormats()
{
    auto& n = impl_->newer;
    return listFrom(*impl_, n.lastFailure(), [&](uint8_t* d, uint8_t* l) { return n.getICFormat(d, l); });
}
Result<std::vector<uint8_t>> Reader::ic7Formats()
{
    auto& n = impl_->newer;
    return listFrom(*impl_, n.lastFailure(), [&](uint8_t* d, uint8_t* l) { return n.getICFormat2(d, l); });
}
Result<uint8_t> Reader::enter()
{
    auto& n = impl_->newer;
    return valueFrom(*impl_, n.lastFailure(), [&](uint8_t* v) { return n.getEnter(v); });
}
Result<uint8_t> Reader::mode()
{
    auto& n = impl_->newer;
    return valueFrom(*impl_, n.lastFailure(), [&](uint8_t* v) { return n.getMode(v); });
}
Status Reader::setIdFormats(std::span<const uint8_t> codes)
{
    auto& n = impl_->newer;
    return impl_->status(n.setIDFormat(codes.data(), countOf(codes)), n.lastFailure());
}
Status Reader::setIcFormats(std::span<const uint8_t> codes)
{
    auto& n = impl_->newer;
    return impl_->status(n.setICFormat(codes.data(), countOf(codes)), n.lastFailure());
}
Status Reader::setIc7Formats(std::span<const uint8_t> codes)
{
    auto& n = impl_->newer;
    return impl_->status(n.setICFormat2(codes.data(), countOf(codes)), n.lastFailure());
}
Status Reader::setEnter(uint8_t value)
{
    auto& n = impl_->newer;
    return impl_->status(n.setEnter(value), n.lastFailure());
}
Status Reader::setMode(uint8_t value)
{
    auto& n = impl_->newer;
    return impl_->status(n.setMode(value), n.lastFailure());
}

// Older command set.
Result<std::vector<uint8_t>> Reader::lfVersion()
{
    auto& o = impl_->older;
    return listFrom(*impl_, o.lastFailure(), [&](uint8_t* d, uint8_t* l) { return o.getVersion(d, l); });
}
Result<uint8_t> Reader::lfIdFormat()
{
    auto& o = impl_->older;
    return valueFrom(*impl_, o.lastFailure(), [&](uint8_t* v) { return o.getIDFormat(v); });
}
Result<uint8_t> Reader::lfIcFormat()
{
    auto& o = impl_->older;
    return valueFrom(*impl_, o.lastFailure(), [&](uint8_t* v) { return o.getICFormat(v); });
}
Result<uint8_t> Reader::lfIc2Format()
{
    auto& o = impl_->older;
    return valueFrom(*impl_, o.lastFailure(), [&](uint8_t* v) { return o.getICFormat2(v); });
}
Result<uint8_t> Reader::lfMode()
{
    auto& o = impl_->older;
    return valueFrom(*impl_, o.lastFailure(), [&](uint8_t* v) { return o.getMode(v); });
}
Status Reader::lfSetIdFormat(uint8_t code)
{
    return impl_->status(impl_->older.setIDFormat(code), impl_->older.lastFailure());
}
Status Reader::lfSetIcFormat(uint8_t code)
{
    return impl_->status(impl_->older.setICFormat(code), impl_->older.lastFailure());
}
Status Reader::lfSetIc2Format(uint8_t code)
{
    return impl_->status(impl_->older.setICFormat2(code), impl_->older.lastFailure());
}
Status Reader::lfSetEndFormat(uint8_t code)
{
    return impl_->status(impl_->older.setEndFormat(code), impl_->older.lastFailure());
}
Status Reader::lfSetMode(uint8_t value)
{
    return impl_->status(impl_->older.setMode(value), impl_->older.lastFailure());
}
Result<Reader::DataBlock> Reader::readData()
{
    DataBlock block{};
    if (const Status status =
            impl_->status(impl_->older.readData(block.data()), impl_->older.lastFailure()))
        return *status;
    return block;
}
Status Reader::writeData(const DataBlock& block)
{
    return impl_->status(impl_->older.writeData(block.data()), impl_->older.lastFailure());
}

// Raw reports.
Status Reader::sendReport(std::span<const uint8_t> report)
{
    // Longer than the reader's feature report, it would go out cut off.
    if (report.size() > impl_->connection.transferLength(NewerCommandSet::kReportBufferSize))
        return Error{Failure::ArgumentOutOfRange, 0, impl_->info.node};
    auto& n = impl_->newer;
    return impl_->status(n.setFeature(report.data(), uint32_t(report.size())), n.lastFailure());
}
Result<std::vector<uint8_t>> Reader::fetchReport(uint8_t reportId)
{
    uint8_t report[NewerCommandSet::kReportBufferSize] = {};
    auto& n = impl_->newer;
    if (const Status status = impl_->status(n.getFeature(reportId, report), n.lastFailure()))
        return *status;
    const size_t length = impl_->connection.transferLength(NewerCommandSet::kReportBufferSize);
    return std::vector<uint8_t>(report, report + length);
}

}  // namespace reader
