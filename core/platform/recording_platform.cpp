#include "recording_platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "recording_format.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace reader::platform {

namespace {

using recording::jsonLine;
using recording::Value;
using Fields = std::vector<std::pair<std::string_view, Value>>;

constexpr char kRecordVariable[] = "READER_RECORD";
constexpr char kMaskVariable[] = "READER_RECORD_MASK_SERIAL";
// Set by the recorder that started the file to its process id and file:
// the later ones of the process (the libraries a program loads, each with
// a core of its own) add to the file rather than start it anew.
constexpr char kOwnerVariable[] = "READER_RECORD_PROCESS";

// The owner's variable lives in the process's environment, which every
// module shares: on Windows each DLL links a C run time of its own, with an
// environment of its own.
#ifdef _WIN32
constexpr std::string_view kHost = "windows";
long processId() { return long(_getpid()); }
void setVariable(const char* name, const std::string& value) { SetEnvironmentVariableA(name, value.c_str()); }
std::optional<std::string> variable(const char* name)
{
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0 || length >= sizeof value) return std::nullopt;
    return std::string(value, length);
}
#else
constexpr std::string_view kHost = "linux";
long processId() { return long(::getpid()); }
void setVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}
#endif

std::string hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The bytes of a report without its trailing zeros; its length says how
// many there were.
std::vector<uint8_t> withoutTrailingZeros(std::span<const uint8_t> report)
{
    size_t used = report.size();
    while (used > 1 && report[used - 1] == 0) --used;
    return {report.begin(), report.begin() + std::ptrdiff_t(used)};
}

void addError(Fields& fields, const Error& error)
{
    fields.emplace_back("error", std::string(recording::failureWord(error.failure)));
    fields.emplace_back("errno", int64_t(error.systemError));
}

}  // namespace

std::optional<RecordingRequest> recordingRequested()
{
    const char* file = std::getenv(kRecordVariable);
    if (!file || !*file) return std::nullopt;
    const char* mask = std::getenv(kMaskVariable);
    return RecordingRequest{file, mask && *mask && std::strcmp(mask, "0") != 0};
}

class RecordingPlatform::Sink {
public:
    Sink(std::FILE* file, Clock& clock, std::string component, bool maskSerials, DescriptorLookup descriptorOf)
        : file_(file), clock_(clock), startMs_(clock.nowMs()), component_(std::move(component)),
          maskSerials_(maskSerials), descriptorOf_(std::move(descriptorOf))
    {
    }
    ~Sink() { std::fclose(file_); }

    void header()
    {
        write({{"recording", std::string(recording::kRecordingKind)},
               {"version", int64_t(recording::kRecordingVersion)},
               {"component", component_},
               {"host", std::string(kHost)},
               {"pid", int64_t(processId())},
               {"started", utcNow()},
               {"serialsMasked", int64_t(maskSerials_ ? 1 : 0)}});
    }

    void listed(const InterfaceRecord& record)
    {
        if (record.path.empty()) return;
        const std::lock_guard hold(lock_);
        if (keys_.contains(record.path)) return;
        const std::string key = keyLocked(record.path);
        Fields fields{{"t", elapsed()}, {"event", std::string(recording::event::kReader)}, {"reader", key}};
        if (record.serial && maskSerials_ && !masks_.contains(*record.serial) && !record.serial->empty())
            masks_.emplace(*record.serial, "SERIAL-" + std::to_string(masks_.size() + 1));
        fields.emplace_back("path", masked(record.path));
        fields.emplace_back("node", masked(record.node));
        fields.emplace_back("vendor", hex4(record.vendorId));
        fields.emplace_back("product", hex4(record.productId));
        fields.emplace_back("release", hex4(record.release));
        if (record.serial) fields.emplace_back("serial", masked(*record.serial));
        fields.emplace_back("usb", record.usbPath);
        fields.emplace_back("featureLength", int64_t(record.featureReportLength));
        fields.emplace_back("inputLength", int64_t(record.inputReportLength));
        fields.emplace_back("outputLength", int64_t(record.outputReportLength));
        fields.emplace_back("usagePage", hex4(record.usagePage));
        fields.emplace_back("usage", hex4(record.usage));
        if (!record.complete()) fields.emplace_back("complete", int64_t(0));
        if (descriptorOf_ && record.complete()) {
            const std::vector<uint8_t> descriptor = descriptorOf_(record.path);
            if (!descriptor.empty()) fields.emplace_back("descriptor", recording::hexText(descriptor));
        }
        writeLocked(fields);
    }

    void listFailed(const Error& error)
    {
        Fields fields{{"t", elapsed()}, {"event", std::string(recording::event::kList)}};
        addError(fields, error);
        write(fields);
    }

    // The key of the device at a path, "corvanectl/1"; made on first use.
    std::string opened(const std::string& path, const Status& failure)
    {
        const std::lock_guard hold(lock_);
        const std::string key = keyLocked(path);
        Fields fields{{"t", elapsed()}, {"event", std::string(recording::event::kOpen)}, {"reader", key},
                      {"path", masked(path)}};
        if (failure) addError(fields, *failure);
        writeLocked(fields);
        return key;
    }

    void closed(const std::string& key)
    {
        write({{"t", elapsed()}, {"event", std::string(recording::event::kClose)}, {"reader", key}});
    }

    void sent(const std::string& key, std::span<const uint8_t> report, const Status& failure)
    {
        Fields fields{{"t", elapsed()}, {"event", std::string(recording::event::kSend)}, {"reader", key},
                      {"length", int64_t(report.size())},
                      {"bytes", recording::hexText(withoutTrailingZeros(report))}};
        if (failure) addError(fields, *failure);
        write(fields);
    }

    // The answer may overwrite the report id asked for (the older command
    // set's answers start at byte 0), so the id is a field of its own.
    void fetched(const std::string& key, uint8_t reportId, std::span<const uint8_t> report, const Status& failure)
    {
        Fields fields{{"t", elapsed()}, {"event", std::string(recording::event::kFetch)}, {"reader", key},
                      {"id", int64_t(reportId)}, {"length", int64_t(report.size())}};
        if (failure) addError(fields, *failure);
        else fields.emplace_back("bytes", recording::hexText(withoutTrailingZeros(report)));
        write(fields);
    }

private:
    int64_t elapsed() { return int64_t(clock_.nowMs() - startMs_); }

    std::string keyLocked(const std::string& path)
    {
        auto [found, added] = keys_.try_emplace(path);
        if (added) found->second = component_ + "/" + std::to_string(keys_.size());
        return found->second;
    }

    std::string masked(std::string text) const
    {
        for (const auto& [serial, placeholder] : masks_)
            for (size_t at = text.find(serial); at != std::string::npos; at = text.find(serial, at + placeholder.size()))
                text.replace(at, serial.size(), placeholder);
        return text;
    }

    void write(const Fields& fields)
    {
        const std::lock_guard hold(lock_);
        writeLocked(fields);
    }

    // One write of the whole line, flushed: lines of other recorders in the
    // process, appending to the same file, never cut into it.
    void writeLocked(const Fields& fields)
    {
        const std::string line = jsonLine(fields) + "\n";
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }

    std::FILE* file_;
    Clock& clock_;
    uint64_t startMs_;
    std::string component_;
    bool maskSerials_;
    DescriptorLookup descriptorOf_;
    std::mutex lock_;
    std::map<std::string, std::string> keys_;   // device path -> key
    std::map<std::string, std::string> masks_;  // serial -> placeholder
};

namespace {

class RecordingList final : public InterfaceList {
public:
    RecordingList(std::unique_ptr<InterfaceList> inner, std::shared_ptr<RecordingPlatform::Sink> sink)
        : inner_(std::move(inner)), sink_(std::move(sink))
    {
    }
    std::optional<InterfaceRecord> next() override
    {
        std::optional<InterfaceRecord> record = inner_->next();
        if (record) sink_->listed(*record);
        return record;
    }

private:
    std::unique_ptr<InterfaceList> inner_;
    std::shared_ptr<RecordingPlatform::Sink> sink_;
};

class RecordingDevice final : public Device {
public:
    RecordingDevice(std::unique_ptr<Device> inner, std::shared_ptr<RecordingPlatform::Sink> sink, std::string key)
        : inner_(std::move(inner)), sink_(std::move(sink)), key_(std::move(key))
    {
    }
    ~RecordingDevice() override
    {
        inner_.reset();
        sink_->closed(key_);
    }
    Status setFeature(std::span<const uint8_t> report) override
    {
        const Status status = inner_->setFeature(report);
        sink_->sent(key_, report, status);
        return status;
    }
    Status getFeature(std::span<uint8_t> report) override
    {
        const uint8_t asked = report.empty() ? 0 : report[0];
        const Status status = inner_->getFeature(report);
        sink_->fetched(key_, asked, report, status);
        return status;
    }

private:
    std::unique_ptr<Device> inner_;
    std::shared_ptr<RecordingPlatform::Sink> sink_;
    std::string key_;
};

}  // namespace

RecordingPlatform::RecordingPlatform(HidPlatform& inner, std::unique_ptr<HidPlatform> owned,
                                     std::shared_ptr<Sink> sink)
    : owned_(std::move(owned)), inner_(inner), sink_(std::move(sink))
{
}

RecordingPlatform::~RecordingPlatform() = default;

Result<std::unique_ptr<RecordingPlatform>> RecordingPlatform::start(HidPlatform& inner,
                                                                    const RecordingRequest& request,
                                                                    const std::string& component,
                                                                    DescriptorLookup descriptorOf)
{
    return start(std::unique_ptr<HidPlatform>(), request, component, std::move(descriptorOf), &inner);
}

Result<std::unique_ptr<RecordingPlatform>> RecordingPlatform::start(std::unique_ptr<HidPlatform> inner,
                                                                    const RecordingRequest& request,
                                                                    const std::string& component,
                                                                    DescriptorLookup descriptorOf)
{
    HidPlatform* used = inner.get();
    return start(std::move(inner), request, component, std::move(descriptorOf), used);
}

Result<std::unique_ptr<RecordingPlatform>> RecordingPlatform::start(std::unique_ptr<HidPlatform> owned,
                                                                    const RecordingRequest& request,
                                                                    const std::string& component,
                                                                    DescriptorLookup descriptorOf,
                                                                    HidPlatform* inner)
{
    const std::string owner = std::to_string(processId()) + ":" + request.file;
    const std::optional<std::string> recording = variable(kOwnerVariable);
    const bool continuing = !request.startAnew && recording && owner == *recording;
    std::FILE* file = std::fopen(request.file.c_str(), continuing ? "ab" : "wb");
    if (!file) return Error{Failure::OpenFailed, errno, request.file};
    if (!continuing) setVariable(kOwnerVariable, owner);
    auto sink = std::make_shared<Sink>(file, inner->clock(), component, request.maskSerials, std::move(descriptorOf));
    sink->header();
    return std::unique_ptr<RecordingPlatform>(new RecordingPlatform(*inner, std::move(owned), std::move(sink)));
}

std::unique_ptr<HidPlatform> recordedIfRequested(std::unique_ptr<HidPlatform> backend, const std::string& component,
                                                 DescriptorLookup descriptorOf)
{
    const std::optional<RecordingRequest> request = recordingRequested();
    if (!request) return backend;
    HidPlatform* used = backend.get();
    auto recorded = RecordingPlatform::start(*used, *request, component, std::move(descriptorOf));
    if (!recorded) {
        std::fprintf(stderr, "%s: cannot write the recording %s (%s); this run is not recorded\n", component.c_str(),
                     request->file.c_str(), std::strerror(recorded.error().systemError));
        return backend;
    }
    (*recorded)->owned_ = std::move(backend);
    return std::move(*recorded);
}

Result<std::unique_ptr<InterfaceList>> RecordingPlatform::listInterfaces(const InterfaceFilter& filter)
{
    auto list = inner_.listInterfaces(filter);
    if (!list) {
        sink_->listFailed(list.error());
        return list;
    }
    return std::unique_ptr<InterfaceList>(std::make_unique<RecordingList>(std::move(*list), sink_));
}

Result<std::unique_ptr<Device>> RecordingPlatform::open(const std::string& path)
{
    auto device = inner_.open(path);
    const std::string key = sink_->opened(path, device ? Status() : Status(device.error()));
    if (!device) return device;
    return std::unique_ptr<Device>(std::make_unique<RecordingDevice>(std::move(*device), sink_, key));
}

}  // namespace reader::platform
