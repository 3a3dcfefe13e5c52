/*
 * Asks the file system how much room is left and words it for a message; the verdict "full" comes
 * from the exact byte count, not from the rounded text.
 */
#include "free_space.h"

#include <sys/statvfs.h>

#include <cstdio>

namespace ledger {

namespace {

// "0 bytes", "1023 bytes", "12.0 KiB", "5.3 GiB".
std::string sizeText(uint64_t bytes)
{
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    double size = double(bytes) / 1024;
    size_t unit = 0;
    // TiB is the last unit, so larger sizes stay in it; 3 MiB is 3072 KiB, divided once more.
    for (; size >= 1024 && unit + 1 < std::size(units); ++unit) size /= 1024;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

}  // namespace

std::optional<uint64_t> freeBytesIn(const std::string& folder)
{
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
    // Widened first, so that the product is computed in 64 bits.
    return uint64_t(disk.f_bavail) * disk.f_frsize;
}

std::string freeSpaceNote(uint64_t freeBytes, const std::string& folder)
{
    const std::string free = sizeText(freeBytes) + " free in " + folder;
    return freeBytes < kFullBelowBytes ? "the disk is full: " + free : free;
}

}  // namespace ledger
