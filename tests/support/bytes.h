// Byte lists written the way frames are read in a trace: "01 A5 02 ...".
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<uint8_t> bytes(const std::string& hexText)
{
    std::vector<uint8_t> out;
    std::istringstream in(hexText);
    std::string pair;
    while (in >> pair) out.push_back(uint8_t(std::stoul(pair, nullptr, 16)));
    return out;
}

// The bytes padded with zeros to size.
inline std::vector<uint8_t> padded(const std::string& hexText, size_t size)
{
    std::vector<uint8_t> out = bytes(hexText);
    out.resize(size, 0);
    return out;
}

inline std::string hex(const std::vector<uint8_t>& data)
{
    std::string text;
    char pair[4];
    for (uint8_t b : data) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
        text += pair;
    }
    return text;
}

}  // namespace testing_support
