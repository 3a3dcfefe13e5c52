// Ctrl-C and SIGTERM during set and apply: the command takes them itself,
// so that the setting in flight is finished and read back before it stops.
#pragma once

#include "command.h"
#include "reader_settings.h"

namespace corvanectl {

// Asks main() to turn the signals into the stop descriptor from now on;
// the check whether one came.
StopCheck takeInterrupts(Context& context);

}  // namespace corvanectl
