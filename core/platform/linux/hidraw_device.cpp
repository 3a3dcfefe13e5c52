#include "hidraw_device.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hidraw_platform.h"

namespace reader::platform {

HidrawDevice::~HidrawDevice()
{
    ::close(fd_);
}

Status HidrawDevice::setFeature(std::span<const uint8_t> report)
{
    const int count = ::ioctl(fd_, HIDIOCSFEATURE(report.size()), report.data());
    if (count < 0) return errorFromErrno(errno, Failure::TransferFailed);
    // A report that did not go out whole is a failed transfer: the reader
    // may have taken a cut-off request.
    if (size_t(count) < report.size()) return Error{Failure::TransferFailed, EIO};
    return std::nullopt;
}

Status HidrawDevice::getFeature(std::span<uint8_t> report)
{
    const int count = ::ioctl(fd_, HIDIOCGFEATURE(report.size()), report.data());
    if (count < 0) return errorFromErrno(errno, Failure::TransferFailed);
    // A short report is padded with zeros, as a full-length read would be:
    // what stood in the buffer before must not pass for part of the answer.
    if (size_t(count) < report.size())
        std::memset(report.data() + count, 0, report.size() - size_t(count));
    return std::nullopt;
}

}  // namespace reader::platform
