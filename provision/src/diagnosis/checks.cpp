/*
 * Diagnoses why a reader cannot be used, as a row of checks that goes from the USB device through
 * its drivers, nodes, udev rules and tags to the seat, the reader's answer and its keyboard
 * interface. runChecks calls them in a fixed order and hands each the same Findings, where earlier
 * checks leave what later ones read; a check whose basis is missing skips itself. Each returns one
 * CheckResult with a verdict, a finding and, where there is something to do, a fix. A missing
 * rule, tag or seat is a failure only while the nodes do not open. firstFailure then reduces the
 * results to one Problem.
 */
#include "provision/diagnosis.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "node_access.h"
#include "reader/reader.h"
#include "reader/vocabulary.h"
#include "provision/reader_list.h"
#include "provision/text.h"
#include "sysfs_tree.h"
#include "udev_rules.h"

namespace provision::diagnosis {
namespace {

using reader::sysfs::DeviceNode;
using reader::sysfs::HidInterface;
using reader::sysfs::UsbDevice;

using reader::kReaderProductId;
using reader::kReaderVendorId;
// The driver each HID interface must be bound to; checkHidrawNodes compares the name exactly.
constexpr char kHidDriver[] = "usbhid";

constexpr char kInstallRule[] =
    "Install the library package, or copy 70-rfid-reader.rules (packaging/ in the sources) to "
    "/etc/udev/rules.d;\nthen: sudo udevadm control --reload && sudo udevadm trigger";
// The reader's ids as lsusb and the rules write them: "ffff:0035".
std::string readerIds()
{
    // Two ids of four hex digits and a colon make nine characters, so 16 bytes hold them with the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", kReaderVendorId, kReaderProductId);
    return text;
}

// scan's access at the seat: the package's second rule, not active as installed.
constexpr char kInstallKeyboardRule[] =
    "copy 71-rfid-reader-keyboard.rules (in /usr/share/rfid-reader with the library package,\n"
    "packaging/ in the sources) to /etc/udev/rules.d; then: sudo udevadm control --reload && sudo udevadm trigger";

constexpr char kGroupRuleFile[] = "/etc/udev/rules.d/71-rfid-reader-group.rules";
constexpr char kApplyRules[] = "sudo udevadm control --reload && sudo udevadm trigger";

// The group rule's line for one of the reader's nodes: "hidraw", or
// "input" for its keyboard interface, which scan reads.
std::string groupRuleLine(const char* subsystem)
{
    // ATTRS looks up through the parent devices, so the USB ids match although the node itself
    // does not carry them. With "hidraw" the line is 100 characters long; snprintf would cut one
    // of 160 or more, so enlarge the buffer when adding to the rule.
    char rule[160];
    std::snprintf(rule, sizeof rule,
                  "SUBSYSTEM==\"%s\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
                  "GROUP=\"plugdev\", MODE=\"0660\"",
                  subsystem, kReaderVendorId, kReaderProductId);
    return rule;
}

std::string groupRule()
{
    // Both lines come from groupRuleLine, so the advice for the hidraw nodes and for the keyboard
    // cannot drift apart. keyboardFix offers the input line alone to those whose hidraw nodes
    // already open.
    return std::string("For a user not at the seat, add a group rule to ") + kGroupRuleFile + ":\n" +
           groupRuleLine("hidraw") + "\n" + groupRuleLine("input") +
           "\n(the second line for scan, which reads the reader's keyboard interface);\n"
           "add the user to plugdev, log in again and replug the reader";
}

// What the checks learned, for the checks after them.
struct Findings {
    // Filled by checkUsbDevice. While it is empty, the checks of the hidraw nodes and of the
    // keyboard skip themselves.
    std::vector<UsbDevice> devices;
    std::vector<DeviceNode> hidraw;  // every hidraw node of the devices
    // Stays false when there is no node to try, and it decides whether missing() reports a failure
    // or a note.
    bool nodesOpen = false;          // every one of them opens for reading and writing
    // Holds the rules that reach only the keyboard interface as well, since keyboardFix asks about
    // those.
    std::vector<ReaderRule> rules;
    bool nodesTagged = false;        // every one carries the uaccess tag of its latest event
    // Set by checkSeat alone; it stays false for root, for whom that check is skipped.
    bool atTheSeat = false;          // the user holds the seat's active session
};

// How the nodes open for this user, which decides what grants the keyboard.
enum class Access { None, Root, Seat, GroupOrMode };

// Reads what checkNodeAccess, checkUdevTag and checkSeat have left in found, so it gives a true
// answer only after all three have run.
Access accessInUse(const Host& host, const Findings& found)
{
    if (!found.nodesOpen) return Access::None;
    // Root comes before the seat because it opens the nodes whatever the rules and tags say.
    if (host.uid == 0) return Access::Root;
    // The seat explains the access only if both hold: a user at the seat whose nodes are untagged
    // must have got in by group or mode.
    return found.atTheSeat && found.nodesTagged ? Access::Seat : Access::GroupOrMode;
}

CheckResult passed(const char* id, const char* title, std::string finding)
{
    return {id, title, Verdict::Pass, std::move(finding), {}, Problem::None};
}

// The problem given here is what firstFailure returns when this is the first failed check.
CheckResult failed(const char* id, const char* title, std::string finding, std::string fix,
                   Problem problem)
{
    return {id, title, Verdict::Fail, std::move(finding), std::move(fix), problem};
}

// The reason takes the place of the finding, and there is no fix: the check that failed earlier
// has given it.
CheckResult skipped(const char* id, const char* title, std::string why)
{
    return {id, title, Verdict::Skip, std::move(why), {}, Problem::None};
}

// What a rule or udevd would grant is missing: a failure while the nodes
// do not open, a note once they open some other way (by group or mode, or
// as root), which costs the reader nothing.
CheckResult missing(const Host& host, const Findings& found, const char* id, const char* title,
                    std::string finding, std::string fix)
{
    if (!found.nodesOpen) return failed(id, title, std::move(finding), std::move(fix), Problem::NoAccess);
    // The note leaves the fix out and carries no problem, so firstFailure passes over it.
    return {id, title, Verdict::Note,
            finding + (host.uid == 0 ? "; the nodes open here as root, which tells nothing of the reader's user: "
                                       "run corvanectl doctor as that user"
                                     : "; the nodes open all the same, by group or mode"),
            {}, Problem::None};
}

// The separator goes before every part but the first: "a" and "b" give "a, b", and an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& parts, const char* separator = ", ")
{
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// Looks the devices up by their ids in sysfs, which needs neither a driver nor a node, so it tells
// an unplugged reader from one that is merely not set up. Several readers may be attached; all are
// kept for the later checks.
CheckResult checkUsbDevice(const Host& host, Findings& found)
{
    constexpr char id[] = "usb_device", title[] = "USB device";
    found.devices = reader::sysfs::SysfsTree(host.sysfs).usbDevicesWithIds(kReaderVendorId, kReaderProductId);
    if (found.devices.empty())
        return failed(id, title, "no USB device with the reader's ids (" + readerIds() + ") is attached",
                      "Plug the reader in, straight into the computer rather than through a hub; "
                      "`lsusb -d " + readerIds() + "` lists it once the computer sees it.\n"
                      "If it is plugged in, try another cable or port.",
                      Problem::NoReader);
    std::vector<std::string> seen;
    for (const UsbDevice& device : found.devices) {
        char where[64];
        // The numbers tell apart several readers with the same ids.
        std::snprintf(where, sizeof where, " (bus %d, device %d)", device.bus, device.address);
        seen.push_back(device.name + where);
    }
    return passed(id, title, readerIds() + " at " + joined(seen));
}

// Follows each device from its HID interfaces through their drivers to the hidraw nodes and
// returns at the first break in that chain, since what comes after it would only be a consequence.
// The nodes found go into found.hidraw for the access checks.
CheckResult checkHidrawNodes(const Host&, Findings& found)
{
    constexpr char id[] = "hidraw_nodes", title[] = "hidraw nodes";
    if (found.devices.empty()) return skipped(id, title, "no reader's USB device");
    std::vector<std::string> nodes;
    for (const UsbDevice& device : found.devices) {
        // Past this test the list has at least one interface, which the use of front() further
        // down relies on.
        if (device.hidInterfaces.empty())
            return failed(id, title, "USB device " + device.name + " has no HID interface",
                          "This is not a reader this program configures, or it is in another mode; "
                          "unplug it and plug it in again.",
                          Problem::NoReader);
        // All the drivers are checked before any node: an interface without the HID driver has no
        // hidraw node, and naming the driver gives the user the real cause.
        for (const HidInterface& interface : device.hidInterfaces)
            if (interface.driver.empty())
                return failed(id, title, "interface " + interface.name + " is bound to no driver",
                              "Load the HID driver (sudo modprobe usbhid), then unplug the reader and "
                              "plug it in again.",
                              Problem::NoReader);
            else if (interface.driver != kHidDriver)
                // usbfs: a program claimed the interface through libusb and
                // the kernel's HID driver let it go.
                return failed(id, title,
                              "interface " + interface.name + " is held by " + interface.driver +
                                  ", not by " + kHidDriver,
                              "A program that talks to the device directly holds it: close that "
                              "program, then unplug the reader and plug it in again.",
                              Problem::NoReader);
        // The feature interface needs a node; a keyboard interface may
        // have none where only its input device is made.
        size_t count = 0;
        // The count runs over all interfaces of one device, so a single node anywhere on it is
        // enough.
        for (const HidInterface& interface : device.hidInterfaces)
            for (const DeviceNode& node : interface.hidraw) {
                ++count;
                // F_OK asks only whether the node exists; whether the user may open it is left to
                // checkNodeAccess. The message cuts the five characters of "/dev/", so that
                // "/dev/hidraw3" is named as "hidraw3".
                if (::access(node.node.c_str(), F_OK) != 0)
                    return failed(id, title,
                                  "the kernel made " + node.node.substr(5) + " for interface " +
                                      interface.name + ", but " + node.node + " does not exist",
                                  "Device nodes are made by udevd: start it (sudo systemctl start "
                                  "systemd-udevd), then sudo udevadm trigger.",
                                  Problem::NoReader);
                // Nodes stored before a later one fails stay in found, so the checks after this
                // one still look at them.
                found.hidraw.push_back(node);
                nodes.push_back(node.node + " (" + interface.name + ", " + interface.driver + ")");
            }
        if (count == 0)
            return failed(id, title,
                          "USB device " + device.name + " is bound to " +
                              device.hidInterfaces.front().driver + " but has no hidraw node",
                          "Load the kernel's hidraw support (sudo modprobe hidraw; kernels built "
                          "without CONFIG_HIDRAW have none), then replug the reader.",
                          Problem::NoReader);
    }
    return passed(id, title, joined(nodes));
}

// Tries each node in earnest instead of judging by its mode bits, which do not show the whole of
// an access list. The first refusal ends the check and leaves nodesOpen false.
CheckResult checkNodeAccess(const Host& host, Findings& found)
{
    constexpr char id[] = "node_access", title[] = "access to the nodes";
    if (found.hidraw.empty()) return skipped(id, title, "no hidraw node");
    std::vector<std::string> opened;
    for (const DeviceNode& node : found.hidraw) {
        // The status holds a value only when the opening was refused.
        if (const reader::Status refused = reader::tryOpening(host.hid, node.node)) {
            // An error of 0 means that the system gave no reason, and the library's own word for
            // the failure is used.
            const int error = refused->systemError;
            return failed(id, title,
                          node.node + " cannot be opened for reading and writing (" +
                              (error ? std::strerror(error) : reader::reasonOf(refused->failure)) +
                              "): " + describeAccess(node.node),
                          "The udev rule grants the user at the seat access, a group rule anyone in "
                          "the group;\nthe checks below say which is missing.",
                          Problem::NoAccess);
        }
        opened.push_back(node.node);
    }
    // Set only after the whole loop, so one node that does not open is enough to keep it false.
    found.nodesOpen = true;
    return passed(id, title,
                  joined(opened) + " open for reading and writing" +
                      (host.uid == 0 ? " (as root: the user of the reader may still lack access)" : ""));
}

// Looks for a rule that gives access to the hidraw nodes, then reports the first that applies: a
// masked rule, no rule at all, or rules that come too late. It needs nodesOpen from
// checkNodeAccess, because missing() chooses between failure and note by it.
CheckResult checkUdevRule(const Host& host, Findings& found)
{
    constexpr char id[] = "udev_rule", title[] = "udev rule";
    const RuleSearch search = findReaderRules(host.rulesRoot, kReaderVendorId, kReaderProductId);
    // Kept whole, before the loop passes over rules that do not reach hidraw, because the keyboard
    // check needs those too.
    found.rules = search.rules;
    std::vector<std::string> files;
    bool inTime = false;
    for (const ReaderRule& rule : search.rules) {
        if (!rule.reachesHidraw) continue;
        // The root is cut off so that messages show the path as the running system has it: with
        // the root "/tmp/r", "/tmp/r/etc/udev/rules.d/70-a.rules" is shown as
        // "/etc/udev/rules.d/70-a.rules".
        const std::string file = rule.file.substr(host.rulesRoot.size());
        files.push_back(file + (rule.tagsUaccess ? " (uaccess)" : rule.setsGroupOrMode ? " (group or mode)" : ""));
        // One rule in time is enough. Group and mode take effect wherever the rule stands, but a
        // uaccess tag must be set before the seat-late rules, which turn it into access.
        inTime = inTime || rule.setsGroupOrMode || (rule.tagsUaccess && !rule.afterSeatLate());
    }
    // maskedBy is empty when nothing masks the rule, and substr throws for a start past the end,
    // so the length to cut is limited to the text's own.
    const std::string mask = search.maskedBy.substr(std::min(host.rulesRoot.size(), search.maskedBy.size()));
    // A mask counts only when no other file grants access; otherwise the rules found are judged as
    // usual.
    if (files.empty() && !mask.empty())
        return missing(host, found, id, title, mask + " switches the reader's rule off",
                       "Remove it (sudo rm " + mask + "), then: " + kApplyRules);
    if (files.empty()) {
        std::vector<std::string> folders;
        for (const std::string& folder : kRuleFolders) folders.push_back(folder);
        // A line meant for the reader that udev does not apply says why.
        return missing(host, found, id, title,
                       "no rule for " + readerIds() + " in " + joined(folders) +
                           (search.misses.empty() ? "" : "; " + joined(search.misses, "; ")),
                       search.misses.empty() ? kInstallRule
                                             : "Mend the line as said, or use the packaged rule: " +
                                                   std::string(kInstallRule));
    }
    // Rules were found, but none grants access in time: the file has to sort before the seat-late
    // rules, hence the advice to give it a lower number.
    if (!inTime)
        return missing(host, found, id, title,
                       joined(files) + ": a uaccess tag set after " + kSeatLateRules + " grants nothing",
                       "Give the rule a number below 73 (sudo mv it to /etc/udev/rules.d/70-rfid-reader.rules),\n"
                       "then: " + std::string(kApplyRules));
    return passed(id, title, joined(files));
}

// Tells whether a tag is to be expected at all. Where no rule sets one, checkUdevTag does not hold
// its absence against nodes that open.
bool rulesTagUaccess(const Findings& found)
{
    for (const ReaderRule& rule : found.rules)
        if (rule.tagsUaccess) return true;
    return false;
}

// Compares what udevd recorded for each node with what the rules should have done, which shows
// rules that were installed but not applied since. It sets nodesTagged, by which accessInUse later
// tells the seat's access from a group's.
CheckResult checkUdevTag(const Host& host, Findings& found)
{
    constexpr char id[] = "udev_tag", title[] = "udevd and the uaccess tag";
    if (!host.udev.running())
        return missing(host, found, id, title, "udevd is not running: no rule is applied, no access granted",
                       "Start it: sudo systemctl start systemd-udevd, then sudo udevadm trigger.\n"
                       "(In a container udevd does not run: pass the node in with its access.)");
    // nodesTagged stays false here, as no node was seen with a tag.
    if (found.hidraw.empty()) return passed(id, title, "udevd runs; no node to look at");
    // Rules match the tags of a node's latest event; a tag an earlier event
    // set stays in the database, but goes when the reader is plugged in again.
    std::vector<std::string> tagged, untagged, earlier;
    for (const DeviceNode& node : found.hidraw) {
        // A node without a record counts as untagged below.
        const std::optional<NodeRecord> record = host.udev.record(node.number);
        const auto has = [&](const std::vector<std::string>& tags) {
            return std::find(tags.begin(), tags.end(), "uaccess") != tags.end();
        };
        // Each node lands in one of three lists: tagged by its latest event, tagged only by an
        // earlier one, or not tagged. The current tags are asked first because the full set may
        // still hold an old tag.
        if (record && has(record->currentTags))
            tagged.push_back(node.node);
        else
            (record && has(record->tags) ? earlier : untagged).push_back(node.node);
    }
    // One node outside the tagged list is enough to make this false.
    found.nodesTagged = untagged.empty() && earlier.empty();
    if (found.nodesTagged) return passed(id, title, "udevd runs; " + joined(tagged) + " tagged uaccess");
    // A group rule grants without the tag: only a missing grant is a fault.
    if (found.nodesOpen && !rulesTagUaccess(found)) {
        // The distinction between the two lists no longer matters here, so they are merged for the
        // message.
        untagged.insert(untagged.end(), earlier.begin(), earlier.end());
        return passed(id, title, "udevd runs; " + joined(untagged) + " untagged, opened by group or mode");
    }
    const std::string fix = "Apply the rules again: " + std::string(kApplyRules) +
                            " (or unplug the reader and plug it in again).";
    // Nodes that were never tagged are reported ahead of those with an old tag, so when both kinds
    // exist the finding names only the former; the fix is the same.
    if (!untagged.empty())
        return missing(host, found, id, title,
                       "udevd runs, but " + joined(untagged) + " carries no uaccess tag: the rule was not "
                       "applied to it", fix);
    return missing(host, found, id, title,
                   "udevd runs, but " + joined(earlier) + " carries the uaccess tag of an earlier event only: "
                   "the rules in effect did not set it at its latest, and replugging the reader drops it",
                   fix);
}

// Asks logind who is active at the reader's seat, since a uaccess tag grants access to that user
// only. The cases go from the most general to the most particular: no logind, the user's own
// session, a remote session, somebody else's session, nobody's.
CheckResult checkSeat(const Host& host, Findings& found)
{
    constexpr char id[] = "seat", title[] = "active local seat";
    // Root needs no seat, and its own session would say nothing of the reader's user. accessInUse
    // answers Root without looking at atTheSeat, which stays false.
    if (host.uid == 0)
        return skipped(id, title,
                       "doctor runs as root; run it without sudo, as the reader's user, to check theirs");
    std::string seatName = "seat0";
    // The first node speaks for the reader; without a node or a record the default seat is asked.
    if (!found.hidraw.empty())
        if (const auto record = host.udev.record(found.hidraw.front().number)) seatName = record->seat;
    const SeatState seat = host.logind.seat(seatName);
    const std::string user = userName(host.uid);
    // Access that is granted some other way does not need the seat.
    const auto unlessOpen = [&](std::string finding, std::string fix) {
        // The finding is kept, so the user still reads why the seat grants nothing, but the
        // verdict is a pass without a fix.
        if (found.nodesOpen)
            return passed(id, title, finding + "; the nodes open by group or mode all the same");
        return failed(id, title, std::move(finding), std::move(fix), Problem::NoAccess);
    };
    if (!seat.logindRuns)
        return unlessOpen("logind is not running: the uaccess tag grants nobody access", groupRule());
    // Without an active session activeUid is empty and equals no user, so this is false.
    found.atTheSeat = seat.activeUid == host.uid;
    if (found.atTheSeat)
        return passed(id, title, user + " has the active session (" + seat.activeSession + ") on " + seatName);
    // Asked before the active user, because a remote user cannot cure this by switching sessions;
    // the group rule is the way out for them.
    if (seat.ownSessionRemote)
        return unlessOpen("this is a remote session (" + seat.ownSession +
                              (seat.remoteHost.empty() ? "" : ", from " + seat.remoteHost) +
                              "): uaccess grants the reader only to the user at the active local seat",
                          groupRule());
    // Somebody is active but it is not this user, as that case has returned above.
    if (seat.activeUid)
        return unlessOpen("the active session on " + seatName + " is " + userName(*seat.activeUid) +
                              "'s, not " + user + "'s: uaccess grants the reader to them",
                          std::string("Switch to your session at the seat. ") + groupRule());
    return unlessOpen("nobody has an active session on " + seatName,
                      std::string("Log in at the computer's screen. ") + groupRule());
}

// Goes beyond nodes and permissions and asks each listed reader for its version, so a pass shows
// that requests and answers get through. It runs only once every node opens, as a refused node
// would otherwise be taken for a silent reader.
CheckResult checkVersion(const Host& host, Findings& found)
{
    constexpr char id[] = "version", title[] = "the reader answers";
    if (found.hidraw.empty()) return skipped(id, title, "no hidraw node");
    if (!found.nodesOpen) return skipped(id, title, "its nodes cannot be opened");
    const auto listed = attachedReaders(host.hid, nullptr);
    // A listing that failed and one that is empty are reported alike.
    if (!listed || listed->empty())
        return failed(id, title, "none of the device's interfaces has the reader's feature reports",
                      "This device is not a reader this program configures (lsusb -v -d " + readerIds() +
                          " shows its interfaces).",
                      Problem::NoReader);
    std::vector<std::string> answers;
    for (const reader::ReaderInfo& info : listed.value()) {
        auto opened = reader::openListed(host.hid, info);
        // An error from opening is put into the same result type as the version's, so the one test
        // below covers both steps.
        reader::Result<std::vector<uint8_t>> version =
            opened ? opened->version() : reader::Result<std::vector<uint8_t>>(opened.error());
        if (!version) {
            const Failure fault = failureOf(version.error(), info.node, "asking for its version");
            return failed(id, title, fault.message,
                          "Unplug the reader and plug it in again; `corvanectl -v show` shows the "
                          "frames it exchanges.",
                          fault.problem);
        }
        // The bytes come from the device and may be no plain text, so they go through printable()
        // before they reach the message.
        answers.push_back(info.node + ": version " +
                          printable(std::string(version->begin(), version->end())));
    }
    return passed(id, title, joined(answers));
}

// What grants the keyboard's event node, for the access the hidraw nodes
// have: the package's keyboard rule for the user at the seat, the group
// rule's second line for a group.
std::string keyboardFix(const Host& host, const Findings& found)
{
    // The member pointer chooses which grant is looked for, uaccess or group and mode, so that
    // both cases below share one search over the rules.
    const auto anyRule = [&](bool ReaderRule::*grant) {
        return std::any_of(found.rules.begin(), found.rules.end(), [&](const ReaderRule& rule) { return rule.*grant; });
    };
    const std::string reapply = std::string(kApplyRules) + " (or unplug the reader and plug it in again)";
    // The advice follows the way the hidraw nodes open already, so a group's user is not sent to a
    // rule that helps only at the seat. Within a case, a rule that exists but has no effect calls
    // for reapplying, and only a missing one for installing.
    switch (accessInUse(host, found)) {
    case Access::None:
        // With no access yet it is unknown which way the user will go, so both are named.
        return "Once the nodes open: at the seat, scan needs the package's keyboard rule as well,\n" +
               std::string(kInstallKeyboardRule) + "; for a group, the group rule's second line.";
    case Access::Root:
        return "As root every node opens that is there: unplug the reader and plug it in again.";
    case Access::Seat:
        if (anyRule(&ReaderRule::keyboardTagsUaccess))
            return "The rule tags the keyboard interface uaccess, but it was not applied to it: " + reapply + ".";
        return std::string("For scan at the seat: ") + kInstallKeyboardRule;
    case Access::GroupOrMode:
        if (anyRule(&ReaderRule::keyboardGroupOrMode))
            return "The group rule covers the keyboard interface too, but it was not applied to it: " + reapply +
                   ";\nthe user must be in the rule's group (log in again after joining it).";
        return std::string("The nodes open by group or mode, but nothing grants the keyboard interface so: add to ") +
               kGroupRuleFile + ":\n" + groupRuleLine("input") + "\nthen: " + kApplyRules;
    }
    // Reached only by a value outside the enum, as the four cases above all return.
    return kInstallKeyboardRule;
}

// The rule files that tag the keyboard interface uaccess, by name.
std::string keyboardUaccessFiles(const Host& host, const Findings& found)
{
    std::vector<std::string> files;
    // The length to cut is limited to the file name's own, because substr throws for a start past
    // the end.
    for (const ReaderRule& rule : found.rules)
        if (rule.keyboardTagsUaccess) files.push_back(rule.file.substr(std::min(host.rulesRoot.size(), rule.file.size())));
    return joined(files);
}

// The keyboard interface is scan's alone: configuring the reader works
// without it, so a node that does not open is a note with what grants it,
// and one a rule opens to the user at the seat is a note too, for what
// that grants every program of theirs.
CheckResult checkKeyboard(const Host& host, Findings& found)
{
    // Depends on found.devices and not on the hidraw nodes, so the keyboard is looked at even when
    // those are missing. It has to come last all the same: the advice needs the rules, the tags
    // and the seat.
    constexpr char id[] = "keyboard", title[] = "keyboard interface";
    if (found.devices.empty()) return skipped(id, title, "no reader's USB device");
    std::vector<std::string> opened;
    for (const UsbDevice& device : found.devices) {
        const std::vector<DeviceNode> events = device.eventNodes();
        // Unlike a node that merely does not open, a device without any event node is a failure:
        // no right granted would make it type here.
        if (events.empty())
            return failed(id, title,
                          "USB device " + device.name + " has no keyboard interface: it types no cards here",
                          "If the reader types elsewhere, its keyboard interface is not bound: unplug it "
                          "and plug it in again\n(with usbhid loaded). Configuring it works without one.",
                          Problem::NoReader);
        for (const DeviceNode& event : events) {
            const int fd = host.openKeyboard(event.node.c_str());
            if (fd < 0) {
                // Saved at once, since the calls that build the message may change errno.
                const int error = errno;
                // The first node that does not open ends the check. With Problem::None the note
                // does not make the diagnosis fail.
                return {id, title, Verdict::Note,
                        event.node + " cannot be opened for scan (" + std::strerror(error) + "): " +
                            describeAccess(event.node) + "; configuring the reader works without it",
                        keyboardFix(host, found), Problem::None};
            }
            ::close(fd);
            // The opening was only a test, so the descriptor is closed before the name is noted.
            opened.push_back(event.node);
        }
    }
    // Only access at the seat through a named rule file earns this note. Root, a group's user and
    // a seat without such a rule fall through to the pass.
    if (accessInUse(host, found) == Access::Seat)
        if (const std::string files = keyboardUaccessFiles(host, found); !files.empty())
            return {id, title, Verdict::Note,
                    joined(opened) + " open for scan, granted to the user at the seat by " + files +
                        ": any program of theirs can read the card numbers the reader types",
                    "Where scan is not needed, take the keyboard interface away again: remove the rule's line for "
                    "SUBSYSTEM==\"input\"\n(sudo rm /etc/udev/rules.d/" + std::string(kKeyboardRuleName) +
                        " for the package's keyboard rule), then: " + kApplyRules,
                    Problem::None};
    return passed(id, title, joined(opened) + " open for scan");
}

}  // namespace

// Returns the descriptor, which the caller must close, or -1 with errno set, as checkKeyboard
// expects of its opener. O_NONBLOCK keeps a read without keys from waiting, and O_CLOEXEC keeps
// the descriptor out of programs started later.
int openForScan(const char* node) { return ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

std::vector<CheckResult> runChecks(Host& host)
{
    Findings found;
    using Check = CheckResult (*)(const Host&, Findings&);
    // The order is part of the logic. Access must be known before the rules, tags and seat,
    // because it decides how serious their gaps are, and the keyboard comes after all of these. A
    // new check belongs behind those whose findings it reads.
    const Check checks[] = {checkUsbDevice, checkHidrawNodes, checkNodeAccess, checkUdevRule,
                            checkUdevTag,   checkSeat,        checkVersion,    checkKeyboard};
    std::vector<CheckResult> results;
    // A failure does not stop the row: later checks skip themselves or add their own finding, so
    // there is one result per check, in the same order.
    for (const Check check : checks) results.push_back(check(host, found));
    return results;
}

// The order of the checks makes the first failure the one nearest the cause. With a pass, a note,
// a failure for NoAccess and one for NoReader, the answer is NoAccess; without any failure it is
// None.
Problem firstFailure(const std::vector<CheckResult>& results)
{
    for (const CheckResult& result : results)
        if (result.verdict == Verdict::Fail) return result.problem;
    return Problem::None;
}

const char* verdictName(Verdict verdict)
{
    // Without a default case, compilers can warn when a new verdict has no name here.
    switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Fail: return "fail";
    case Verdict::Skip: return "skip";
    case Verdict::Note: return "note";
    }
    return "skip";
}

}  // namespace provision::diagnosis
