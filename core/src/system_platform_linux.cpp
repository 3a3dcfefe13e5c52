// The system's platform where the core is built for Linux.
#include <fstream>
#include <iterator>

#include "hidraw_platform.h"
#include "reader/reader.h"
#include "recording_platform.h"

namespace reader {

namespace {

// The hidraw node's HID device holds the descriptor, two folders up.
std::vector<uint8_t> hidrawDescriptor(const std::string& path)
{
    const size_t node = path.rfind('/');
    const size_t folder = node == std::string::npos ? node : path.rfind('/', node - 1);
    if (folder == std::string::npos || folder == 0) return {};
    std::ifstream file(path.substr(0, folder) + "/report_descriptor", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

PlatformHandle systemPlatform(const std::string& component)
{
    return PlatformHandle(platform::recordedIfRequested(std::make_unique<platform::HidrawPlatform>(), component, hidrawDescriptor).release());
}

platform::DescriptorLookup platform::hostDescriptorLookup()
{
    return hidrawDescriptor;
}

}  // namespace reader
