// Which attached reader a person's selector text names: the one reading
// of a --reader text for every program (corvanectl, the window).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reader/reader.h"

namespace reader {

// Every attached reader, ordered by node number and numbered from 1: the
// positions a selector's number refers to.
Result<std::vector<ReaderInfo>> attachedReaders(platform::HidPlatform& hid, Observer* observer = nullptr);

// Every reader a selector text fits: by position ("3", without leading
// zeros), node (/dev/hidraw3 or hidraw3), sysfs path (with or without /sys)
// or serial number (any text, digits and paths included).
std::vector<ReaderInfo> readersMatching(const std::vector<ReaderInfo>& readers, const std::string& text);

// The one reader a selector text names; nullopt when it fits none or
// several: a guess would configure a reader nobody meant.
std::optional<ReaderInfo> findReader(const std::vector<ReaderInfo>& readers, const std::string& text);

}  // namespace reader
