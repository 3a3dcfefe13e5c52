// The attached readers as the core lists them, and the one a --reader text
// names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reader/reader.h"

namespace corvanectl {

using reader::ReaderInfo;

// Every attached reader, ordered by node number and numbered from 1.
reader::Result<std::vector<ReaderInfo>> attachedReaders(reader::platform::HidPlatform& hid,
                                                        reader::Observer* observer);

// Every reader a --reader text fits: by position ("3", without leading
// zeros), node (/dev/hidraw3 or hidraw3), sysfs path (with or without /sys)
// or serial number (any text, digits and paths included).
std::vector<ReaderInfo> readersMatching(const std::vector<ReaderInfo>& readers,
                                        const std::string& text);

// The one reader a --reader text names; nullopt when it fits none or
// several.
std::optional<ReaderInfo> findReader(const std::vector<ReaderInfo>& readers,
                                     const std::string& text);

// The system error behind a reader that cannot be opened (0: none known).
int openErrorOf(const ReaderInfo& reader);

}  // namespace corvanectl
