// Which readers a command runs on: the attached readers, narrowed by
// --reader, or all of them with --all, or the only one.
#pragma once

#include <vector>

#include "command.h"
#include "exit_status.h"
#include "reader_list.h"

namespace corvanectl {

// The attached readers; -v shows the search's decisions.
reader::Result<std::vector<ReaderInfo>> listAttached(reader::platform::HidPlatform& hid, FrameLog* log);

// Whether the command can run on every reader at once, which the message
// for several attached readers offers.
enum class Several { OneOrAll, OnlyOne };

// The readers the command runs on, or a fault.
Fault chooseReaders(const Context& context, std::vector<ReaderInfo>& chosen, Several several = Several::OneOrAll);

}  // namespace corvanectl
