/*
 * Converts zero-terminated text between UTF-16 and UTF-8 with two calls each way, one to measure
 * and one to fill.
 */
#include "windows_text.h"

#include <windows.h>

namespace reader::platform {

std::string toUtf8(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminator: 1 is empty text, 0 a failed conversion.
    if (size <= 1) return {};
    std::string text(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.resize(size_t(size) - 1);
    return text;
}

std::wstring toWide(const std::string& utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (size <= 1) return {};
    std::wstring text(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), size);
    // Drops the terminator: "AB" measures 3 and keeps 2.
    text.resize(size_t(size) - 1);
    return text;
}

}  // namespace reader::platform
