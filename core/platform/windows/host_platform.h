// The HID platform the shipped libraries run on in a Windows build.
#pragma once

#include "setupapi_platform.h"

namespace reader::platform {
using HostPlatform = SetupApiPlatform;
}
