// Readers as objects: list what is attached, open the one chosen, and run
// either command set on it.
//
// A Reader owns its open handle and is move-only. Several readers may be
// open at once, each used from its own thread, over one platform (the
// Linux backend serves several threads; the fake platform of the tests as
// well). The commands wait, check and decide as the two libraries do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reader/error.h"
#include "reader/host.h"
#include "reader/observer.h"

namespace reader {

// One attached reader as a listing shows it.
struct ReaderInfo {
    size_t position = 0;           // 1-based, in the order of the search
    std::string path;              // the platform's device path (sysfs path on Linux)
    std::string node;              // "/dev/hidraw3"
    std::optional<std::string> serial;  // the USB serial number, when the device has one
    std::string usbPath;           // USB bus and port path, "1-2.4"; empty when not on USB
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t bcdDevice = 0;        // the release number
    uint16_t featureReportLength = 0;
    bool accessible = false;       // can be opened for reading and writing
    // When not accessible, why: AccessDenied, Gone or OpenFailed, the errno
    // and the node. What to do about it is for the program to say.
    std::optional<Error> whyNot;
};

// Every attached reader. The observer, when given, sees the search.
Result<std::vector<ReaderInfo>> listReaders(platform::HidPlatform& hid,
                                            Observer* observer = nullptr);

// Which reader to open: a list position ("2", as attachedReaders numbers
// them, in node order), a node ("/dev/hidraw3"), a device path (the sysfs
// path) or a USB serial number. Text is taken as position when all digits,
// node when it starts with /dev/, device path when it starts with another
// '/', serial otherwise. (reader_selection.h reads a person's --reader
// text, which may be several of these at once.)
struct Selector {
    enum class Kind { First, Position, Node, Path, Serial } kind = Kind::First;
    std::string text;
    size_t position = 0;

    static Selector first() { return {}; }
    static Selector parse(std::string_view text);
    bool matches(const ReaderInfo& reader) const;
};

class Reader {
public:
    // The older command set's data block.
    static constexpr size_t kDataBlockSize = 20;
    using DataBlock = std::array<uint8_t, kDataBlockSize>;

    Reader(Reader&& other) noexcept;
    Reader& operator=(Reader&& other) noexcept;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();  // closes the handle

    const ReaderInfo& info() const;
    void setObserver(Observer* observer);  // null: none

    // Newer command set. Lists are the codes as the reader holds them; the
    // version is the reader's text bytes.
    Result<std::vector<uint8_t>> version();
    Result<std::vector<uint8_t>> idFormats();
    Result<std::vector<uint8_t>> icFormats();    // 4-byte UIDs
    Result<std::vector<uint8_t>> ic7Formats();   // 7-byte UIDs
    Result<uint8_t> enter();                     // the prefix setting
    Result<uint8_t> mode();                      // 1 LF, 2 HF, 3 both
    Status setIdFormats(std::span<const uint8_t> codes);
    Status setIcFormats(std::span<const uint8_t> codes);
    Status setIc7Formats(std::span<const uint8_t> codes);
    Status setEnter(uint8_t value);
    Status setMode(uint8_t mode);

    // Older command set, on this open reader (no search per command).
    Result<std::vector<uint8_t>> lfVersion();
    Result<uint8_t> lfIdFormat();
    Result<uint8_t> lfIcFormat();
    Result<uint8_t> lfIc7Format();   // one value: the older set's own setting
    Result<uint8_t> lfMode();
    Status lfSetIdFormat(uint8_t code);
    Status lfSetIcFormat(uint8_t code);
    Status lfSetIc7Format(uint8_t code);
    Status lfSetEndFormat(uint8_t code);
    Status lfSetMode(uint8_t mode);
    Result<DataBlock> readData();
    Status writeData(const DataBlock& block);

    // Raw feature reports, for diagnosis: the report id first; a report
    // shorter than the reader's feature report length is padded with zeros,
    // a longer one is refused (ArgumentOutOfRange) with nothing sent.
    Status sendReport(std::span<const uint8_t> report);
    Result<std::vector<uint8_t>> fetchReport(uint8_t reportId = 1);

    class Impl;

private:
    explicit Reader(std::unique_ptr<Impl> impl);
    friend Result<Reader> openReader(platform::HidPlatform&, const Selector&, Observer*);
    friend Result<Reader> openListed(platform::HidPlatform&, const ReaderInfo&, Observer*);
    std::unique_ptr<Impl> impl_;
};

// Opens the reader the selector names: NotFound when none does, Ambiguous
// when several do (a serial two readers share), never a guess. With
// Selector::first() the first reader of the search that passes the reader
// test, as DevOpen.
Result<Reader> openReader(platform::HidPlatform& hid, const Selector& selector,
                          Observer* observer = nullptr);

// Opens a reader of a listing without searching again: what configuring
// many readers in parallel does after one listReaders. A reader whose node
// has gone since is Failure::Gone.
Result<Reader> openListed(platform::HidPlatform& hid, const ReaderInfo& reader,
                          Observer* observer = nullptr);

}  // namespace reader
