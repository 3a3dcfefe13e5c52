/*
 * Opens one attached reader and runs commands on it through two libraries that share one platform
 * object. That platform hides other readers from a search and remembers the last failed transfer,
 * the last opening for reading and writing, and whether the reader was still found. Each command
 * passes its result to State::outcome(), which combines it with those notes into a Fault naming
 * what was being done. Reader::open() comes first and opens the newer library; the older one is
 * called without an opening step here.
 */
#include "reader.h"

#include <cstring>
#include <map>

#include "format_names.h"
#include "hidraw_platform.h"
#include "pellix_library.h"
#include "tarrow_library.h"

namespace corvanectl {

namespace {

using namespace reader::platform;

// The Linux platform narrowed to one chosen reader: a search over it sees
// only that reader's interface. It notes failed transfers (to tell a reader
// that went away from one that refused) and shows frames and the search's
// decisions to the -v log.
class ChosenReaderPlatform final : public HidPlatform {
public:
    ChosenReaderPlatform(std::string syspath, std::string name, FrameLog* log)
        : syspath_(std::move(syspath)), name_(std::move(name)), log_(log)
    {
    }

    int transferError() const { return transferError_; }
    int openError() const { return openError_; }
    bool found() const { return found_; }
    void clearErrors() { transferError_ = 0; }

    Guid hidGuid() override { return inner_.hidGuid(); }
    // Looks the chosen reader up once, as the set is made, and keeps its index for
    // enumDeviceInterfaces(); -1 marks a set without it. A set that could not be made gets no
    // entry.
    DeviceInfoSet getClassDevs(const Guid& guid, uint32_t flags) override
    {
        const DeviceInfoSet set = inner_.getClassDevs(guid, flags);
        if (set != kInvalidDeviceInfoSet) chosen_[set] = findChosen(set, guid);
        return set;
    }
    // Presents the set as a list of at most one. With the reader at index 2 of the real set, index
    // 0 gives the real entry 2 and index 1 ends the list, as does index 0 when the reader is
    // absent.
    bool enumDeviceInterfaces(DeviceInfoSet set, const Guid& guid, uint32_t index,
                              DeviceInterfaceData& data) override
    {
        // Cleared first, so that if the inner call fails lastError() gives its reason instead of
        // the end of the list.
        endOfList_ = false;
        const auto chosen = chosen_.find(set);
        if (index == 0 && chosen != chosen_.end() && chosen->second >= 0)
            return inner_.enumDeviceInterfaces(set, guid, uint32_t(chosen->second), data);
        endOfList_ = true;
        return false;
    }
    bool getDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data, void* record,
                                  uint32_t recordSize, uint32_t* requiredSize) override
    {
        return inner_.getDeviceInterfaceDetail(set, data, record, recordSize, requiredSize);
    }
    void destroyDeviceInfoList(DeviceInfoSet set) override
    {
        chosen_.erase(set);
        inner_.destroyDeviceInfoList(set);
    }
    void* allocate(size_t size) override { return inner_.allocate(size); }
    void release(void* memory) override { inner_.release(memory); }
    Handle createFile(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                      uint32_t flags) override
    {
        const Handle handle = inner_.createFile(path, access, share, disposition, flags);
        if (access == kGenericReadWrite) {
            // Asked of inner_ directly, since lastError() here would still give kErrorNoMoreItems
            // if the last enumeration ran to its end.
            openError_ = handle == kInvalidHandle ? int(inner_.lastError()) : 0;
            if (log_)
                log_->note(name_, handle == kInvalidHandle
                                      ? "opening for reading and writing failed: " +
                                            std::string(std::strerror(openError_))
                                      : "opened for reading and writing");
        }
        return handle;
    }
    void closeHandle(Handle handle) override { inner_.closeHandle(handle); }
    bool getAttributes(Handle handle, HiddAttributes& attributes) override
    {
        const bool ok = inner_.getAttributes(handle, attributes);
        if (ok && log_) {
            char text[96];
            std::snprintf(text, sizeof text, "vendor %04x, product %04x, release %04x",
                          attributes.vendorId, attributes.productId, attributes.versionNumber);
            log_->note(name_, text);
        }
        return ok;
    }
    bool getPreparsedData(Handle handle, PreparsedData& data) override
    {
        return inner_.getPreparsedData(handle, data);
    }
    bool getCaps(PreparsedData data, HidpCaps& caps) override
    {
        const bool ok = inner_.getCaps(data, caps);
        if (ok && log_)
            log_->note(name_, "feature reports of " + std::to_string(caps.featureReportByteLength) +
                                  " bytes");
        return ok;
    }
    void freePreparsedData(PreparsedData data) override { inner_.freePreparsedData(data); }
    bool setFeature(Handle handle, const uint8_t* report, uint32_t length) override
    {
        // Logged before the transfer, so a frame that fails is shown too; getFeature() logs
        // afterwards, when the buffer holds an answer.
        if (log_) log_->frame(name_, "→", {report, length});
        return transferred(inner_.setFeature(handle, report, length));
    }
    bool getFeature(Handle handle, uint8_t* report, uint32_t length) override
    {
        const bool ok = transferred(inner_.getFeature(handle, report, length));
        if (ok && log_) log_->frame(name_, "←", {report, length});
        return ok;
    }
    void sleep(uint32_t milliseconds) override { inner_.sleep(milliseconds); }
    uint32_t lastError() override { return endOfList_ ? kErrorNoMoreItems : inner_.lastError(); }

private:
    // Both transfer directions pass through here. A success does not erase an earlier error, so
    // after a command of several transfers outcome() can still see the one that failed.
    bool transferred(bool ok)
    {
        if (!ok) {
            transferError_ = int(inner_.lastError());
            if (log_)
                log_->note(name_, "transfer failed: " + std::string(std::strerror(transferError_)));
        }
        return ok;
    }

    // The index of the chosen reader's interface in the set, or -1.
    int findChosen(DeviceInfoSet set, const Guid& guid)
    {
        // Ends when inner_ gives no further entry; an entry whose path cannot be fetched is
        // skipped, so it cannot hide the chosen reader behind it.
        for (uint32_t index = 0;; ++index) {
            DeviceInterfaceData data;
            data.cbSize = kDeviceInterfaceDataSize;
            if (!inner_.enumDeviceInterfaces(set, guid, index, data)) break;
            uint32_t required = 0;
            // With no record to fill, this call only asks for the size needed; its return value is
            // ignored, and required, still 0 if nothing was set, decides.
            inner_.getDeviceInterfaceDetail(set, data, nullptr, 0, &required);
            if (required <= kDetailPathOffset) continue;
            std::vector<uint8_t> record(required, 0);
            const uint32_t fixedSize = kDetailRecordFixedSize;
            std::memcpy(record.data(), &fixedSize, sizeof fixedSize);
            if (!inner_.getDeviceInterfaceDetail(set, data, record.data(), required, nullptr))
                continue;
            const char* path = reinterpret_cast<const char*>(record.data() + kDetailPathOffset);
            if (syspath_ == path) {
                found_ = true;
                if (log_) log_->note(name_, "search: chose " + syspath_);
                return int(index);
            }
        }
        found_ = false;
        if (log_) log_->note(name_, "search: " + syspath_ + " is no longer attached");
        return -1;
    }

    HidrawPlatform inner_;
    std::string syspath_;
    std::string name_;
    FrameLog* log_;
    std::map<DeviceInfoSet, int> chosen_;
    bool endOfList_ = false;
    bool found_ = false;
    int transferError_ = 0;
    int openError_ = 0;
};

// Wording that outcome() puts after "while", "before" or "when", as in "the reader went away while
// reading the IC formats". The cast accepts numbers outside FormatList; they match no case and
// give an empty text.
const char* commandName(int list, bool set)
{
    switch (FormatList(list)) {
    case FormatList::Id: return set ? "setting the ID formats" : "reading the ID formats";
    case FormatList::Ic: return set ? "setting the IC formats" : "reading the IC formats";
    case FormatList::Ic7: return set ? "setting the 7UID formats" : "reading the 7UID formats";
    }
    return "";
}

}  // namespace

// What a Reader keeps for its lifetime. The member order matters: members are built in it and
// destroyed in reverse, so platform exists before newer and older, which are built on it, and
// outlasts them.
struct Reader::State {
    explicit State(const ReaderInfo& reader, FrameLog* log)
        : info(reader), platform(reader.syspath, reader.node, log), newer(platform, nullptr),
          older(platform)
    {
    }
    ReaderInfo info;
    ChosenReaderPlatform platform;
    reader::PellixLibrary newer;
    reader::TarrowLibrary older;

    // The fault for a command's result: a failed transfer, else a refusal
    // or a wrong answer.
    Fault outcome(int32_t result, const std::string& what)
    {
        if (result == 0) return {};
        if (const int error = platform.transferError()) {
            // Cleared once copied, so the next command's failure is not put down to this transfer.
            platform.clearErrors();
            // ENODEV and ENOENT count as the device being gone, as does a last search that missed
            // it. EPIPE with the reader still found gives the other message, "a transfer failed
            // while setting the mode (Broken pipe)".
            if (error == ENODEV || error == ENOENT || !platform.found())
                return {ExitStatus::TransferFailed, info.node + ": the reader went away while " + what};
            return {ExitStatus::TransferFailed,
                    info.node + ": a transfer failed while " + what + " (" + std::strerror(error) + ")"};
        }
        // No transfer failure is noted, yet the latest search missed the reader, hence "before"
        // rather than "while".
        if (!platform.found())
            return {ExitStatus::TransferFailed, info.node + ": the reader went away before " + what};
        // With the reader found and no transfer failure noted, the failure is put down to its
        // answer.
        return {ExitStatus::ReaderRefused,
                info.node + ": the reader refused or answered wrongly when " + what};
    }
};

Reader::Reader(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Runs before state_ is released, so newer closes while the platform it works through still
// exists.
Reader::~Reader() { state_->newer.close(); }

const ReaderInfo& Reader::info() const { return state_->info; }

std::unique_ptr<Reader> Reader::open(const ReaderInfo& info, FrameLog* log, Fault& fault)
{
    auto state = std::make_unique<State>(info, log);
    if (state->newer.open() == 0) {
        fault = {};
        return std::unique_ptr<Reader>(new Reader(std::move(state)));
    }
    // Absence is checked first, since openError() is also 0 when no opening was tried. A number
    // there means the system refused the opening; with neither, only the general message is left.
    if (!state->platform.found())
        fault = {ExitStatus::TransferFailed, info.node + ": the reader went away"};
    else if (const int error = state->platform.openError()) {
        // A copy, as info is const, carries the error of this attempt to accessAdvice().
        ReaderInfo denied = info;
        denied.openError = error;
        fault = {ExitStatus::NoAccess, accessAdvice(denied)};
    } else
        fault = {ExitStatus::ReaderRefused, info.node + ": the reader could not be opened"};
    return nullptr;
}

Fault Reader::version(std::string& text)
{
    uint8_t data[64] = {};
    uint8_t length = 0;
    const Fault fault = state_->outcome(state_->newer.getVersion(data, &length), "reading the version");
    // Stops at the first zero byte or after length bytes, whichever comes first: length 8 with
    // "1.02" followed by zeros gives "1.02".
    if (!fault) text.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), length));
    return fault;
}

// Id and Ic have their own library calls and any other value takes getICFormat2(), so callers must
// pass a FormatList value. codes is replaced only on success.
Fault Reader::formats(int list, std::vector<uint8_t>& codes)
{
    uint8_t data[64] = {};
    uint8_t length = 0;
    auto& newer = state_->newer;
    const int32_t result = FormatList(list) == FormatList::Id   ? newer.getIDFormat(data, &length)
                           : FormatList(list) == FormatList::Ic ? newer.getICFormat(data, &length)
                                                                : newer.getICFormat2(data, &length);
    const Fault fault = state_->outcome(result, commandName(list, false));
    if (!fault) codes.assign(data, data + length);
    return fault;
}

Fault Reader::setFormats(int list, const std::vector<uint8_t>& codes)
{
    auto& newer = state_->newer;
    // The count travels as one byte, so codes may hold at most 255 entries: 256 would become 0.
    const auto count = uint8_t(codes.size());
    const int32_t result = FormatList(list) == FormatList::Id ? newer.setIDFormat(codes.data(), count)
                           : FormatList(list) == FormatList::Ic
                               ? newer.setICFormat(codes.data(), count)
                               : newer.setICFormat2(codes.data(), count);
    return state_->outcome(result, commandName(list, true));
}

Fault Reader::prefix(bool& on)
{
    uint8_t value = 0;
    const Fault fault = state_->outcome(state_->newer.getEnter(&value), "reading the prefix");
    if (!fault) on = value != 0;
    return fault;
}

Fault Reader::setPrefix(bool on)
{
    return state_->outcome(state_->newer.setEnter(on ? 1 : 0), "setting the prefix");
}

Fault Reader::mode(uint8_t& mode)
{
    return state_->outcome(state_->newer.getMode(&mode), "reading the mode");
}

Fault Reader::setMode(uint8_t mode)
{
    return state_->outcome(state_->newer.setMode(mode), "setting the mode");
}

// Reads the settings one command at a time and stops at the first fault. Fields read before it are
// already filled in, so settings is complete only when the returned Fault is empty.
Fault Reader::olderSettings(OlderSettings& settings)
{
    auto& older = state_->older;
    uint8_t data[256] = {};
    uint8_t length = 0;
    if (Fault fault = state_->outcome(older.getVersion(data, &length), "reading the LF version"))
        return fault;
    settings.version.assign(reinterpret_cast<const char*>(data),
                            strnlen(reinterpret_cast<const char*>(data), length));
    if (Fault fault = state_->outcome(older.getIDFormat(&settings.idFormat), "reading the LF ID format"))
        return fault;
    if (Fault fault = state_->outcome(older.getICFormat(&settings.icFormat), "reading the LF IC format"))
        return fault;
    if (Fault fault = state_->outcome(older.getICFormat2(&settings.ic2Format), "reading the LF IC2 format"))
        return fault;
    if (Fault fault = state_->outcome(older.getMode(&settings.mode), "reading the LF mode"))
        return fault;
    return readData(settings.block);
}

Fault Reader::readData(std::array<uint8_t, kDataBlockSize>& block)
{
    return state_->outcome(state_->older.readData(block.data()), "reading the data block");
}

Fault Reader::writeData(const std::array<uint8_t, kDataBlockSize>& block)
{
    return state_->outcome(state_->older.writeData(block.data()), "writing the data block");
}

Fault Reader::sendReport(const std::vector<uint8_t>& report)
{
    return state_->outcome(state_->newer.setFeature(report.data(), uint32_t(report.size())),
                           "sending the report");
}

Fault Reader::getReport(uint8_t reportId, std::vector<uint8_t>& report)
{
    // Straight to the platform: the library asks for the id of the last
    // report it moved, and this process has moved none.
    uint8_t data[reader::PellixLibrary::kReportBufferSize] = {};
    data[0] = reportId;
    const reader::Connection& connection = state_->newer.connection();
    const uint32_t length = connection.transferLength(sizeof data);
    const bool ok = state_->platform.getFeature(connection.deviceHandle, data, length);
    // The platform answers with a bool, while outcome() takes 0 for success, so a failure becomes
    // -1.
    const Fault fault = state_->outcome(ok ? 0 : -1, "reading a report");
    if (!fault) report.assign(data, data + length);
    return fault;
}

}  // namespace corvanectl
