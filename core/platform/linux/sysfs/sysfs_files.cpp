#include "sysfs_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace reader::sysfs {

std::optional<std::string> readSmallFile(const std::string& path, size_t mostBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char chunk[4096];
    while (content.size() < mostBytes) {
        const ssize_t count = ::read(fd, chunk, std::min(sizeof chunk, mostBytes - content.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        content.append(chunk, size_t(count));
    }
    ::close(fd);
    return content;
}

std::optional<std::string> attributeText(const std::string& path)
{
    auto text = readSmallFile(path);
    if (text) {
        while (!text->empty() && (text->back() == '\n' || text->back() == '\0')) text->pop_back();
    }
    return text;
}

std::optional<std::string> attributeLine(const std::string& path)
{
    std::optional<std::string> text = readSmallFile(path);
    if (!text) return std::nullopt;
    std::string line = text->substr(0, text->find('\n'));
    const auto first = line.find_first_not_of(" \t");
    const auto last = line.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

std::optional<std::string> keyValue(const std::string& text, const std::string& key)
{
    const std::string start = key + "=";
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, start.size(), start) == 0)
            return text.substr(at + start.size(), end - at - start.size());
        at = end + 1;
    }
    return std::nullopt;
}

std::vector<std::string> folderEntries(const std::string& path)
{
    std::vector<std::string> names;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> linkTargetName(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return std::nullopt;
    const std::string text(target, size_t(length));
    return text.substr(text.rfind('/') + 1);
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace reader::sysfs
