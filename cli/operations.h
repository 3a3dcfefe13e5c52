// What each command does on one reader: open it, run, and give the outcome
// for people, for scripts (JSON) and as an exit status.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exit_status.h"
#include "frame_log.h"
#include "reader/reader.h"
#include "reader_list.h"
#include "settings.h"

namespace corvanectl {

inline constexpr size_t kDataBlockSize = reader::Reader::kDataBlockSize;

enum class Operation { Show, Set, DataRead, DataWrite, RawSend, RawGet };

struct Request {
    Operation operation = Operation::Show;
    bool withOlder = false;  // show --lf
    Settings change;         // set and apply
    bool verify = true;
    std::array<uint8_t, kDataBlockSize> block{};
    std::vector<uint8_t> report;
    uint8_t reportId = 1;  // raw get
};

struct ReaderOutcome {
    Fault fault;
    nlohmann::json result;  // what --json prints on success
    std::string text;       // what people read on success, lines ending in '\n'
};

// Told the name of each step before it runs ("setting the mode"), from the
// reader's own thread; may be empty.
using StepNotice = std::function<void(const std::string& step)>;

// Opens the listed reader and runs the request on it; log may be null.
ReaderOutcome runOn(reader::platform::HidPlatform& hid, const ReaderInfo& reader,
                    const Request& request, FrameLog* log, const StepNotice& notice = {});

// Human text of the settings show reads.
std::string describe(const Settings& settings, const std::string& version);

}  // namespace corvanectl
