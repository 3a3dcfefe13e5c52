// One chosen reader, opened: both command sets and raw reports, each
// operation giving a Fault with the exit status it stands for. Each Reader
// owns its own platform and library state, so readers may be used from
// threads of their own, one thread per reader.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exit_status.h"
#include "frame_log.h"
#include "reader_list.h"

namespace corvanectl {

inline constexpr size_t kDataBlockSize = 20;

// What the older command set reports.
struct OlderSettings {
    std::string version;
    uint8_t idFormat = 0;
    uint8_t icFormat = 0;
    uint8_t ic2Format = 0;
    uint8_t mode = 0;
    std::array<uint8_t, kDataBlockSize> block{};
};

class Reader {
public:
    // Opens the reader for the newer command set; log may be null.
    static std::unique_ptr<Reader> open(const ReaderInfo& info, FrameLog* log, Fault& fault);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const ReaderInfo& info() const;

    // The newer command set.
    Fault version(std::string& text);
    Fault formats(int list, std::vector<uint8_t>& codes);  // list: FormatList
    Fault setFormats(int list, const std::vector<uint8_t>& codes);
    Fault prefix(bool& on);
    Fault setPrefix(bool on);
    Fault mode(uint8_t& mode);
    Fault setMode(uint8_t mode);

    // The older command set.
    Fault olderSettings(OlderSettings& settings);
    Fault readData(std::array<uint8_t, kDataBlockSize>& block);
    Fault writeData(const std::array<uint8_t, kDataBlockSize>& block);

    // One feature report, report id first.
    Fault sendReport(const std::vector<uint8_t>& report);
    Fault getReport(uint8_t reportId, std::vector<uint8_t>& report);

    struct State;

private:
    explicit Reader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace corvanectl
