// Small text files and links of sysfs and of the run-time folders, read
// whole: what doctor looks at besides the readers themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanectl::doctor {

// A small file, whole; nullopt when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path);
// The first line of a small file, without its newline and surrounding
// blanks (sysfs attributes, " 1\n").
std::optional<std::string> readAttribute(const std::string& path);
// The value of KEY= in a uevent or a logind state file; nullopt when absent.
std::optional<std::string> keyValue(const std::string& text, const std::string& key);
// The names in a folder, sorted, without "." and ".."; empty when it
// cannot be read.
std::vector<std::string> folderEntries(const std::string& path);
// The last component of a link's target ("usbhid" of .../drivers/usbhid).
std::optional<std::string> linkTargetName(const std::string& path);
bool exists(const std::string& path);

}  // namespace corvanectl::doctor
