// Device paths between SetupAPI's UTF-16 and the core's UTF-8.
#pragma once

#include <string>

namespace reader::platform {

std::string toUtf8(const wchar_t* wide);
std::wstring toWide(const std::string& utf8);

}  // namespace reader::platform
