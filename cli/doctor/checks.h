// corvanectl doctor's checks: why a reader is not found or cannot be used,
// from the USB device up to the keyboard interface scan reads. Each check
// gives its verdict, what it found and, when it fails, what to do and the
// exit status the other commands would end with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exit_status.h"
#include "host_state.h"
#include "reader/host.h"

namespace corvanectl::doctor {

// Note: what the check looks for is missing, but the nodes open all the
// same (by group or mode, or as root); a finding, not a failure.
enum class Verdict { Pass, Fail, Skip, Note };

struct CheckResult {
    std::string id;       // a stable name for scripts: "usb_device", ...
    std::string title;    // for people: "USB device"
    Verdict verdict = Verdict::Skip;
    std::string finding;  // what was found (for a skip: why it was not looked at)
    std::string fix;      // when failed: what to do, a few lines
    ExitStatus status = ExitStatus::Success;  // when failed
};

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
    // Opens a keyboard's event node for reading as scan does: a descriptor,
    // or -1 with errno set.
    int (*openKeyboard)(const char* node) = openForScan;
};

// Every check, in order. Checks that need what an earlier one did not
// find are skipped; those that do not (the rule, udevd, the seat) run
// without a reader attached.
std::vector<CheckResult> runChecks(Host& host);

// The exit status of the first failed check; Success when none failed.
ExitStatus firstFailure(const std::vector<CheckResult>& results);

const char* verdictName(Verdict verdict);

}  // namespace corvanectl::doctor
