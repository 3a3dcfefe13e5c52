// The diagnosis of a host (what corvanectl doctor prints): why a reader is
// not found or cannot be used, from the USB device up to the keyboard
// interface scan reads. Each check gives its verdict, what it found and,
// when it fails, what to do and the problem the other calls would meet.
// Findings are values; saying them is the front end's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "provision/problem.h"
#include "reader/host.h"

namespace provision::diagnosis {

// What udevd and logind record, behind interfaces so tests plant them: the
// file-backed sources read the system's run-time files under a settable
// root ("" for the system's own).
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


// Note: what the check looks for is missing, but the nodes open all the
// same (by group or mode, or as root); a finding, not a failure.
enum class Verdict { Pass, Fail, Skip, Note };

struct CheckResult {
    std::string id;       // a stable name for scripts: "usb_device", ...
    std::string title;    // for people: "USB device"
    Verdict verdict = Verdict::Skip;
    std::string finding;  // what was found (for a skip: why it was not looked at)
    std::string fix;      // when failed: what to do, a few lines
    Problem problem = Problem::None;  // when failed: what the other calls would meet
};

// Opens a keyboard's event node for reading as scan does: a descriptor, or
// -1 with errno set.
int openForScan(const char* node);

// Where the checks look. Everything but the platform has the system's
// default; tests point them at a bench and a planted folder.
struct Host {
    reader::platform::HidPlatform& hid;
    UdevState& udev;
    Logind& logind;
    std::string sysfs = "/sys";
    std::string rulesRoot;  // prefix of the rule folders; "" for the system's
    uint32_t uid = 0;       // the user whose access is checked
    // How a keyboard's event node is opened; tests refuse it.
    int (*openKeyboard)(const char* node) = openForScan;
};

// Every check, in order. Checks that need what an earlier one did not
// find are skipped; those that do not (the rule, udevd, the seat) run
// without a reader attached.
std::vector<CheckResult> runChecks(Host& host);

// The problem of the first failed check; None when none failed.
Problem firstFailure(const std::vector<CheckResult>& results);

const char* verdictName(Verdict verdict);

}  // namespace provision::diagnosis
