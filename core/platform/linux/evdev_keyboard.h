// A keyboard interface's key events from its evdev node (/dev/input/eventN):
// read without blocking, waited for with poll(), taken exclusively with
// EVIOCGRAB and let go again before the node is closed.
#pragma once

#include "hid_platform.h"

namespace reader::platform {

Result<std::unique_ptr<KeyboardInput>> openEventKeyboard(const KeyboardInterface& keyboard);

}  // namespace reader::platform
