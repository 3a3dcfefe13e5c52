// The HID platform the shipped libraries run on in a Linux build.
#pragma once

#include "hidraw_platform.h"

namespace reader::platform {
using HostPlatform = HidrawPlatform;
}
