// Which readers a job runs on: the attached readers, narrowed by a
// selector, or all of them, or the only one. Several readers and none
// chosen is refused, never guessed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "provision/frame_log.h"
#include "provision/problem.h"
#include "provision/reader_list.h"

namespace provision {

// The attached readers; -v shows the search's decisions.
reader::Result<std::vector<ReaderInfo>> listAttached(reader::platform::HidPlatform& hid, FrameLog* log);

// Whether the command can run on every reader at once, which the message
// for several attached readers offers.
enum class Several { OneOrAll, OnlyOne };

// What the caller asked for: a selector (a position, node, sysfs path or
// serial, as `corvanectl list` shows them), or every reader.
struct ReaderChoice {
    std::optional<std::string> selector;
    bool all = false;
};

// The readers chosen, or a failure: NoReader when none is attached or none
// fits the selector, Ambiguous when several fit and none was chosen.
Failure chooseReaders(reader::platform::HidPlatform& hid, const ReaderChoice& choice, FrameLog* log,
                      std::vector<ReaderInfo>& chosen, Several several = Several::OneOrAll);

// What a front end adds when no reader is attached: how to find out why,
// in the manual page the package installs.
inline constexpr const char* kNoReaderHint =
    "`corvanectl doctor` tells why none is found (see also PERMISSIONS in `man corvanectl`)";

}  // namespace provision
