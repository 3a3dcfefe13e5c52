#include "provision/profile_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "provision/settings.h"

namespace provision {

namespace {

// A profile is a few hundred bytes; anything much larger is not one, and
// /dev/zero would never end.
constexpr size_t kLargestProfile = 1 << 20;

// The system's reason, in the case of the rest of the message.
InputError unreadable(const std::string& path, int systemError)
{
    std::string reason = std::strerror(systemError);
    if (!reason.empty()) reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
    return InputError(path + ": cannot be read: " + reason);
}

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

// Read with the system's calls, so its reason (no such file, permission
// denied, a folder) reaches the message.
std::string readProfileFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw unreadable(path, errno);
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            ::close(fd);
            if (error) throw unreadable(path, error);
            return text;
        }
        text.append(chunk, size_t(got));
        if (text.size() > kLargestProfile) {
            ::close(fd);
            throw InputError(path + ": larger than 1 MiB, no profile");
        }
    }
}

}  // namespace

std::string readProfile(const std::string& path, std::istream& in)
{
    if (path == "-") return readProfileFrom(in, "standard input");
    return readProfileFile(path);
}

}  // namespace provision
