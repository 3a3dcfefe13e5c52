#include "profile_file.h"

#include <fstream>

#include "settings.h"

namespace corvanectl {

namespace {

// A profile is a few hundred bytes; anything much larger is not one, and
// /dev/zero would never end.
constexpr size_t kLargestProfile = 1 << 20;

std::string readProfileFrom(std::istream& from, const std::string& path)
{
    std::string text;
    char chunk[4096];
    while (from.read(chunk, sizeof chunk) || from.gcount() > 0) {
        text.append(chunk, size_t(from.gcount()));
        if (text.size() > kLargestProfile) throw InputError(path + ": larger than 1 MiB, no profile");
    }
    if (from.bad()) throw InputError(path + ": cannot be read");
    return text;
}

}  // namespace

std::string readProfile(const std::string& path, std::istream& in)
{
    if (path == "-") return readProfileFrom(in, "standard input");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError(path + ": cannot be read");
    return readProfileFrom(file, path);
}

}  // namespace corvanectl
