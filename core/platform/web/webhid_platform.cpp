/*
 * Carries the core's HID calls to the registry object on the page, Module.readerHid, and turns its
 * answers into the platform's types. Interface lists and hotplug events cross as tab-separated
 * text that the JavaScript side allocates; takeText copies and frees it, and split cuts it into
 * fields. Opening and report transfers answer with an integer, which errorOf maps to an Error when
 * it is not 0. A device carries nothing but its path, so which browser device it reaches is
 * settled by the registry on each call.
 */
#include "webhid_platform.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace reader::platform {
namespace {

// What the registry's calls answer: 0, one of these, or 3 when the
// browser's call failed otherwise.
constexpr int kGone = 1;          // the device is no longer granted or attached
constexpr int kAccessDenied = 2;  // the browser refused to open it

// The registry's interfaces, one per line: path, vendor, product, usage
// page, usage and feature report length (with its id byte), tab between.
EM_JS(char*, web_hid_interfaces, (), {
    const text = Module.readerHid.interfaces()
        .map((i) => [i.path, i.vendorId, i.productId, i.usagePage, i.usage, i.featureReportLength].join("\t"))
        .join("\n");
    return allocateUTF8(text);
});

EM_ASYNC_JS(int, web_hid_open, (const char* path), {
    return await Module.readerHid.open(UTF8ToString(path));
});

// The registry keeps the device open for the next command; closing tells
// it no reader object uses it now.
EM_JS(void, web_hid_close, (const char* path), {
    Module.readerHid.close(UTF8ToString(path));
});

// slice copies the bytes out of the module's memory before the browser's call starts, so the
// pending transfer does not depend on the caller's buffer.
EM_ASYNC_JS(int, web_hid_send, (const char* path, const uint8_t* report, int length), {
    return await Module.readerHid.sendFeature(UTF8ToString(path), HEAPU8.slice(report, report + length));
});

// Fills the report from its first byte (the report id asked for) on.
EM_ASYNC_JS(int, web_hid_receive, (const char* path, uint8_t* report, int length), {
    const answer = await Module.readerHid.receiveFeature(UTF8ToString(path), HEAPU8[report], length);
    if (typeof answer === "number") return answer;
    HEAPU8.set(answer.subarray(0, length), report);
    return 0;
});

EM_JS(char*, web_hid_next_event, (), {
    const event = Module.readerHid.nextEvent();
    return event ? allocateUTF8(event.kind + "\t" + event.path) : 0;
});

EM_ASYNC_JS(void, web_hid_sleep, (uint32_t milliseconds), {
    await Module.readerHid.sleep(milliseconds);
});

// The registry's clock: the page's, or a test's virtual one.
EM_JS(double, web_hid_now, (), {
    return Module.readerHid.now();
});

// Takes ownership of a string from allocateUTF8, which must be freed exactly once. A null pointer
// becomes an empty string, and free accepts it.
std::string takeText(char* text)
{
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

// Keeps empty fields: "a\t\tb" gives "a", "" and "b". Empty text still gives one empty part,
// because the loop runs once with start and size both 0; listInterfaces therefore tests for empty
// text first.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        parts.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

// Text without leading digits gives 0, and a larger value keeps its low 16 bits: "65537" becomes
// 1.
uint16_t number(const std::string& text)
{
    return uint16_t(std::strtoul(text.c_str(), nullptr, 10));
}

// Call only with a nonzero answer, since 0 would also land in the default case. The caller's
// otherwise tells a failed opening from a failed transfer.
Error errorOf(int answer, Failure otherwise, const std::string& path)
{
    switch (answer) {
    case kGone: return Error{Failure::Gone, ENODEV, path};
    case kAccessDenied: return Error{Failure::AccessDenied, EACCES, path};
    default: return Error{otherwise, EIO, path};
    }
}

class WebHidList final : public InterfaceList {
public:
    explicit WebHidList(std::vector<InterfaceRecord> records) : records_(std::move(records)) {}
    std::optional<InterfaceRecord> next() override
    {
        if (next_ == records_.size()) return std::nullopt;
        return records_[next_++];
    }

private:
    std::vector<InterfaceRecord> records_;
    size_t next_ = 0;
};

class WebHidDevice final : public Device {
public:
    explicit WebHidDevice(std::string path) : path_(std::move(path)) {}
    // Runs once per successful open, since open creates the device only after the registry
    // answered 0.
    ~WebHidDevice() override { web_hid_close(path_.c_str()); }

    Status setFeature(std::span<const uint8_t> report) override
    {
        const int answer = web_hid_send(path_.c_str(), report.data(), int(report.size()));
        if (answer) return errorOf(answer, Failure::TransferFailed, path_);
        return std::nullopt;
    }
    Status getFeature(std::span<uint8_t> report) override
    {
        // The first byte must hold the report id on entry. An answer shorter than the span leaves
        // the remaining bytes as the caller passed them, and its length is not reported.
        const int answer = web_hid_receive(path_.c_str(), report.data(), int(report.size()));
        if (answer) return errorOf(answer, Failure::TransferFailed, path_);
        return std::nullopt;
    }

private:
    std::string path_;
};

class WebHidWatch final : public HotplugWatch {
public:
    // There is no descriptor to wait on, so events are found only by calling receive, which
    // returns at once.
    int pollDescriptor() const override { return -1; }
    Result<std::optional<HotplugEvent>> receive() override
    {
        const std::string event = takeText(web_hid_next_event());
        if (event.empty()) return std::optional<HotplugEvent>{};
        const std::vector<std::string> parts = split(event, '\t');
        // Any kind other than "connect" counts as a removal.
        const auto kind = parts[0] == "connect" ? HotplugEvent::Kind::Added : HotplugEvent::Kind::Removed;
        return std::optional<HotplugEvent>{HotplugEvent{kind, parts[1], parts[1]}};
    }
};

}  // namespace

Result<std::unique_ptr<InterfaceList>> WebHidPlatform::listInterfaces(const InterfaceFilter& filter)
{
    std::vector<InterfaceRecord> records;
    const std::string text = takeText(web_hid_interfaces());
    if (!text.empty()) {
        for (const std::string& line : split(text, '\n')) {
            const std::vector<std::string> fields = split(line, '\t');
            if (fields.size() != 6) continue;
            InterfaceRecord record;
            // Counts admitted interfaces only: if the second of three lines is filtered out, the
            // third gets index 1.
            record.index = uint32_t(records.size());
            record.path = fields[0];
            record.node = fields[0];
            record.vendorId = number(fields[1]);
            record.productId = number(fields[2]);
            record.usagePage = number(fields[3]);
            record.usage = number(fields[4]);
            record.featureReportLength = number(fields[5]);
            if (!filter.admits(record.vendorId, record.productId)) continue;
            records.push_back(std::move(record));
        }
    }
    return std::unique_ptr<InterfaceList>(std::make_unique<WebHidList>(std::move(records)));
}

Result<std::unique_ptr<Device>> WebHidPlatform::open(const std::string& path)
{
    if (const int answer = web_hid_open(path.c_str())) return errorOf(answer, Failure::OpenFailed, path);
    return std::unique_ptr<Device>(std::make_unique<WebHidDevice>(path));
}

int WebHidPlatform::closedDeviceError() const
{
    return EBADF;
}

Result<std::unique_ptr<HotplugWatch>> WebHidPlatform::watch()
{
    return std::unique_ptr<HotplugWatch>(std::make_unique<WebHidWatch>());
}

void WebHidPlatform::sleep(uint32_t milliseconds)
{
    web_hid_sleep(milliseconds);
}

uint64_t WebHidPlatform::nowMs()
{
    // The fraction of a millisecond is cut off: 12.9 becomes 12.
    return uint64_t(web_hid_now());
}

}  // namespace reader::platform
