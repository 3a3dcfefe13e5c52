// Small files and links of sysfs and of the run-time folders (/run/udev,
// /run/systemd), read whole as plain files: what the hidraw backend and
// doctor read besides the device nodes themselves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace reader::sysfs {

// sysfs attributes, uevents and state files are a few hundred bytes, a
// report descriptor at most 4096 (HID_MAX_DESCRIPTOR_SIZE), a rules file a
// few kilobytes.
inline constexpr size_t kMostSmallFileBytes = 64 * 1024;

// A small file, whole up to mostBytes; nullopt when it cannot be opened,
// with errno saying why.
std::optional<std::string> readSmallFile(const std::string& path, size_t mostBytes = kMostSmallFileBytes);
// A sysfs attribute's text without its line end ("VR0001\n" -> "VR0001").
std::optional<std::string> attributeText(const std::string& path);
// The first line of a small file, without its newline and surrounding
// blanks (sysfs attributes printed aligned, " 1\n").
std::optional<std::string> attributeLine(const std::string& path);
// The value of KEY= in a uevent or a logind state file; nullopt when absent.
std::optional<std::string> keyValue(const std::string& text, const std::string& key);
// The names in a folder, sorted, without "." and ".."; empty when it
// cannot be read.
std::vector<std::string> folderEntries(const std::string& path);
// The last component of a link's target ("usbhid" of .../drivers/usbhid).
std::optional<std::string> linkTargetName(const std::string& path);
// Whether something, a dangling link included, is at the path.
bool exists(const std::string& path);

}  // namespace reader::sysfs
