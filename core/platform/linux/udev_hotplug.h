// Readers coming and going, from a udev monitor of the hidraw subsystem.
#pragma once

#include "hid_platform.h"

namespace reader::platform {

Result<std::unique_ptr<HotplugWatch>> watchHidraw();

}  // namespace reader::platform
