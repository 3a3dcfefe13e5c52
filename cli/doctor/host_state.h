// What udevd and logind record, behind interfaces so tests plant them: the
// file-backed sources read the system's run-time files under a settable
// root ("" for the system's own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvanectl::doctor {

// What udev's database holds about one device node.
struct NodeRecord {
    std::vector<std::string> tags;  // "uaccess", "seat", ...: every tag an event ever set (sticky)
    std::vector<std::string> currentTags;  // those the node's latest event set, which rules match
    std::string seat = "seat0";     // ID_SEAT; seat0 when the node names none
};

class UdevState {
public:
    virtual ~UdevState() = default;
    virtual bool running() = 0;
    // The record of the node with this "major:minor"; nullopt when udev
    // has none (it never handled the node).
    virtual std::optional<NodeRecord> record(const std::string& number) = 0;
};

// A seat as logind sees it, and the session this process runs in.
struct SeatState {
    bool logindRuns = false;
    std::optional<uint32_t> activeUid;  // the user of the seat's active session
    std::string activeSession;
    std::string ownSession;  // empty when this process runs in none (a desktop's terminal may not)
    bool ownSessionRemote = false;
    std::string remoteHost;  // where a remote session came from, when logind knows
};

class Logind {
public:
    virtual ~Logind() = default;
    virtual SeatState seat(const std::string& name) = 0;
};

// udevd's control socket and database: /run/udev/control, /run/udev/data/c243:0.
class UdevFiles final : public UdevState {
public:
    explicit UdevFiles(std::string root) : root_(std::move(root)) {}
    bool running() override;
    std::optional<NodeRecord> record(const std::string& number) override;

private:
    std::string root_;
};

// logind's state files: /run/systemd/seats/NAME and /run/systemd/sessions/ID,
// and this process's session from /proc/self/cgroup (session-ID.scope).
class LogindFiles final : public Logind {
public:
    explicit LogindFiles(std::string root) : root_(std::move(root)) {}
    SeatState seat(const std::string& name) override;

private:
    std::string root_;
};

}  // namespace corvanectl::doctor
