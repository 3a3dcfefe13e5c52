#include "provision/diagnosis.h"

#include <algorithm>
#include <cstdlib>

#include "sysfs_files.h"

namespace provision::diagnosis {

using reader::sysfs::exists;
using reader::sysfs::keyValue;
using reader::sysfs::readSmallFile;

bool UdevFiles::running()
{
    // udevd makes its control socket when it starts; libudev asks the same.
    return exists(root_ + "/run/udev/control");
}

std::optional<NodeRecord> UdevFiles::record(const std::string& number)
{
    if (number.empty()) return std::nullopt;
    const std::optional<std::string> text = readSmallFile(root_ + "/run/udev/data/c" + number);
    if (!text) return std::nullopt;
    // "G:tag" lines are the tags ever set, "Q:tag" those of the latest
    // event; "E:KEY=value" the properties. A database without "V:" (its
    // version) was written before udev knew current tags: all its tags are.
    NodeRecord record;
    bool versioned = false;
    size_t at = 0;
    while (at < text->size()) {
        const size_t end = std::min(text->find('\n', at), text->size());
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        if (line.starts_with("G:")) record.tags.push_back(line.substr(2));
        if (line.starts_with("Q:")) record.currentTags.push_back(line.substr(2));
        if (line.starts_with("V:")) versioned = true;
        if (line.starts_with("E:ID_SEAT=")) record.seat = line.substr(10);
    }
    if (!versioned) record.currentTags = record.tags;
    return record;
}

SeatState LogindFiles::seat(const std::string& name)
{
    SeatState state;
    state.logindRuns = exists(root_ + "/run/systemd/seats");
    if (const auto text = readSmallFile(root_ + "/run/systemd/seats/" + name)) {
        if (const auto uid = keyValue(*text, "ACTIVE_UID"); uid && !uid->empty())
            state.activeUid = uint32_t(std::strtoul(uid->c_str(), nullptr, 10));
        state.activeSession = keyValue(*text, "ACTIVE").value_or("");
    }
    // "0::/user.slice/user-1000.slice/session-3.scope"
    if (const auto cgroup = readSmallFile(root_ + "/proc/self/cgroup")) {
        const size_t start = cgroup->find("/session-");
        const size_t end = cgroup->find(".scope", start);
        if (start != std::string::npos && end != std::string::npos)
            state.ownSession = cgroup->substr(start + 9, end - start - 9);
    }
    if (!state.ownSession.empty())
        if (const auto session = readSmallFile(root_ + "/run/systemd/sessions/" + state.ownSession)) {
            state.ownSessionRemote = keyValue(*session, "REMOTE") == "1";
            state.remoteHost = keyValue(*session, "REMOTE_HOST").value_or("");
        }
    return state;
}

}  // namespace provision::diagnosis
