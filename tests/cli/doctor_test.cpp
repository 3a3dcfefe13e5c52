// corvanectl doctor on the umockdev bench, with the rule folders, udevd's
// and logind's run-time files planted in a folder of the test's own. Each
// fault is planted once on an otherwise healthy host; the first check that
// fails must be the one that names it, with its fix and exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "corvanectl_fixture.h"
#include "diagnosis/udev_rules.h"
#include "doctor/doctor.h"
#include "hidraw_platform.h"

namespace corvanectl::testing {
namespace {

namespace fs = std::filesystem;
namespace diagnosis = provision::diagnosis;
using diagnosis::CheckResult;
using diagnosis::Verdict;
using ::testing::HasSubstr;
using ::testing::Not;

// The uid the planted logind files show as active on seat0, and the default of uid_. The cgroup
// line in plantHealthyHost spells it out as user-1000.slice, so the two have to change together.
constexpr uint32_t kUser = 1000;
// Some uid other than kUser. The seat1 test expects it as text, "1001's", and the
// AnotherUserAtTheSeat row writes the same number literally.
constexpr uint32_t kOtherUser = 1001;

// The system's platform, but no node opens: what a user without access
// meets (the tests run as root, who opens anything).
class DeniedPlatform final : public reader::platform::HidPlatform {
public:
    // Listing goes through to the bench, so the usb_device and hidraw_nodes checks still find the
    // reader. The denial then shows up first at node_access, which is the state the access faults
    // need.
    reader::Result<std::unique_ptr<reader::platform::InterfaceList>> listInterfaces(
        const reader::platform::InterfaceFilter& filter) override
    {
        return host_.listInterfaces(filter);
    }
    reader::Result<std::unique_ptr<reader::platform::Device>> open(const std::string& path) override
    {
        // EACCES is what ends up in the findings as "Permission denied", and the path lets the
        // finding name the node. With another errno the NodeNotOpenable row would no longer match.
        return reader::Error{reader::Failure::AccessDenied, EACCES, path};
    }
    reader::platform::Clock& clock() override { return host_.clock(); }
    int closedDeviceError() const override { return host_.closedDeviceError(); }

private:
    // Owned here and used for listing, the clock and the closed-device error. Opening is the one
    // call that does not reach it.
    reader::platform::HidrawPlatform host_;
};

// A hidraw node's record in udev's database as udev writes it: properties,
// the tags ever set (G:), those of its latest event (Q:), the version.
constexpr char kTaggedRecord[] = "I:1767225600000000\nE:ID_SEAT=seat0\nG:seat\nG:uaccess\nQ:seat\nQ:uaccess\nV:1\n";

// Replaces a file whole, so a fault can overwrite what plantHealthyHost wrote. Empty text still
// creates the file, which matters where its presence alone counts, as for udevd's control file or
// an idle seat.
void write(const fs::path& path, const std::string& text)
{
    // The output stream creates a file but no folders, so the parents have to exist before it is
    // opened.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Works with two roots: the bench of the base fixture supplies /sys and /dev, while root_ supplies
// the etc, run and proc files of the planted host. A test attaches a reader to the first, changes
// files under the second, then calls check() for the results or doctor() for the printed report.
// The planting methods are public because the lambdas in the fault table call them from outside
// the class.
class DoctorTest : public CorvanectlTest {
public:
    void SetUp() override
    {
        CorvanectlTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // again here. root_ then stays empty, which TearDown relies on.
        if (IsSkipped()) return;
        // mkdtemp writes the chosen name over the six X characters in place, so this has to be a
        // writable array and not a pointer to a literal.
        char folder[] = "/tmp/doctor-host-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        root_ = folder;
        // Both readers are given the folder's path, which is known only after mkdtemp; hence the
        // optionals. Tests that empty and replant root_ keep the same path and go on using these
        // two objects.
        udev_.emplace(root_.string());
        logind_.emplace(root_.string());
        plantHealthyHost();
    }
    void TearDown() override
    {
        // Empty when the test was skipped or mkdtemp failed; then there is no folder to delete.
        if (!root_.empty()) fs::remove_all(root_);
    }

    // The packaged rule installed, udevd running with the bench's nodes
    // tagged, and the user holding the active local session on seat0.
    void plantHealthyHost()
    {
        // copy_file does not create folders, so the target folder comes first.
        fs::create_directories(root_ / "etc/udev/rules.d");
        // copy_file without options throws when the target exists. Planting a second time
        // therefore needs an empty root_, which is why the looping tests call remove_all first.
        fs::copy_file(READER_UDEV_RULE, root_ / "etc/udev/rules.d/70-rfid-reader.rules");
        // The file's presence is what counts as udevd running: deleting it brings the finding
        // "udevd is not running".
        write(root_ / "run/udev/control", "");
        // Record names are the node's type and numbers: c243:0 is the character device with major
        // 243 and minor 0, which is hidraw0 on the bench. Minors 0 to 3 are tagged so that further
        // hidraw nodes would be healthy too.
        for (int minor = 0; minor < 4; ++minor)
            write(root_ / ("run/udev/data/c243:" + std::to_string(minor)), kTaggedRecord);
        // The session number has to agree in three places: ACTIVE=2 here, the file sessions/2, and
        // session-2.scope in the cgroup line. ACTIVE_UID has to equal uid_ for the seat check to
        // pass.
        write(root_ / "run/systemd/seats/seat0", "ACTIVE=2\nACTIVE_UID=" + std::to_string(kUser) + "\n");
        write(root_ / "run/systemd/sessions/2", "REMOTE=0\nSERVICE=gdm-password\n");
        // Ties the run to session 2 of the planted host, so that the test does not depend on the
        // session, if there is one, in which it was started.
        write(root_ / "proc/self/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
    }

    // A reader as it is plugged in: its feature interface and, beside it,
    // the keyboard interface it types through.
    void attachReader(sim::ReaderFault fault = sim::ReaderFault::None) { attach({}, "", fault); }
    // The trailing false leaves out the keyboard interface. The feature interface and its hidraw
    // node are still there, so the checks up to version can pass and keyboard is the one that
    // fails.
    void attachWithoutKeyboard(sim::ReaderFault fault = sim::ReaderFault::None) { attach({}, "", fault, false); }
    // Where the bench's /sys and /dev lie, and the planted host's root.
    std::string benchRoot() const { return bench_.root(); }
    const fs::path& hostRoot() const { return root_; }
    // Changes the uid handed to the next Host, not the uid of the test process. What really opens
    // is still decided by the process's own rights or by DeniedPlatform.
    void runAs(uint32_t uid) { uid_ = uid; }

protected:
    static std::string usbName(int number) { return "1-" + std::to_string(number + 1); }
    static std::string usbDevice(int number)
    {
        return "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + usbName(number);
    }

    // Runs the checks in this process and returns their results in order. Without an argument it
    // uses the system's platform, whose nodes open on the bench; passing a DeniedPlatform turns
    // missing access from a note into a failure.
    std::vector<CheckResult> check(reader::platform::HidPlatform* platform = nullptr)
    {
        // Declared before the host, which is built from a reference to it, so that it is destroyed
        // after the host.
        reader::platform::HidrawPlatform system;
        diagnosis::Host host = hostWith(platform ? *platform : system);
        return diagnosis::runChecks(host);
    }
    // Same setup as check(), but through runDoctor, so tests see the printed text or JSON and the
    // exit status. It runs in-process because the planted root, uid and keyboard opener are passed
    // in through Host.
    Ran doctor(bool json, reader::platform::HidPlatform* platform = nullptr)
    {
        reader::platform::HidrawPlatform system;
        diagnosis::Host host = hostWith(platform ? *platform : system);
        std::ostringstream out;
        Ran ran;
        ran.status = doctor::runDoctor(host, json, out);
        ran.out = out.str();
        return ran;
    }
    // The one place where a Host is put together. "/sys" stays the plain path, as the bench
    // provides it, while root_ goes in separately for the planted files.
    diagnosis::Host hostWith(reader::platform::HidPlatform& platform)
    {
        diagnosis::Host host{platform, *udev_, *logind_, "/sys", root_.string(), uid_};
        // The assignment binds tighter than the comma, so errno is set first and -1 is returned,
        // just as open() reports a refusal. The keyboard finding prints that errno as "Permission
        // denied".
        if (keyboardDenied_) host.openKeyboard = [](const char*) { return errno = EACCES, -1; };
        return host;
    }

    // Stays empty until SetUp has made the folder; TearDown takes an empty path as nothing to
    // clean up.
    fs::path root_;
    std::optional<diagnosis::UdevFiles> udev_;
    std::optional<diagnosis::LogindFiles> logind_;
    uint32_t uid_ = kUser;
    bool keyboardDenied_ = false;  // the keyboard's event node does not open
};

// One fault on a healthy host; the check that must fail first, and what it
// must say.
struct Failure {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    // Runs after SetUp on a healthy host with no reader attached, so a row that needs a reader
    // attaches it itself. The NoUsbDevice row plants its fault by doing nothing.
    std::function<void(DoctorTest&)> plant;
    // The id of the check, compared whole. finding and fix below are substrings, so a row pins
    // down just the words that matter to it.
    const char* check;
    const char* finding;
    const char* fix;
    // The exit status. In the table 2 goes with a missing or wrongly bound reader or interface, 3
    // with missing access, 4 with a refused or wrong answer, and 5 with failing transfers.
    int status;
    bool denied = false;  // no node opens
};

// Runs the healthy-host fixture once for each row of the table, so a fault planted by one row
// cannot reach the next.
class DoctorFaultTest : public DoctorTest, public ::testing::WithParamInterface<Failure> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Failure's namespace.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Failure& fault, std::ostream* out)
{
    *out << fault.name;
}

// Insists that something was deleted, because remove_all returns 0 for a path that does not exist.
// If the bench's layout changed, a row would otherwise plant no fault and fail later with a
// misleading message. ASSERT_TRUE needs a function returning void, hence a helper of its own.
void removeAll(const fs::path& path)
{
    ASSERT_TRUE(fs::remove_all(path) > 0) << path;
}

// The first reader's feature interface on the bench.
constexpr char kInterface[] = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0";

// The rows follow the order of the checks. Those ending in true run with nodes that do not open,
// because with working access a missing rule, udevd or tag is a note and not a failure. Rows that
// leave the last field out use the system's platform.
const Failure kFaults[] = {
    {"NoUsbDevice", [](DoctorTest&) {}, "usb_device",
     "no USB device with the reader's ids (ffff:0035) is attached", "Plug the reader in", 2},
    {"UsbDeviceWithoutHidrawNode",
     [](DoctorTest& test) {
         test.attachReader();
         // The HID device stays; the kernel made no hidraw node for it.
         const std::string root = test.benchRoot();
         // The node shows in two places, under its HID device and in the hidraw class. Both go,
         // while the interface's uevent still names its driver; that is how the finding can say
         // the device is bound to usbhid and yet has no node.
         removeAll(root + kInterface + "/0003:FFFF:0035.0001/hidraw");
         removeAll(root + "/sys/class/hidraw/hidraw0");
     },
     "hidraw_nodes", "USB device 1-1 is bound to usbhid but has no hidraw node", "sudo modprobe hidraw", 2},
    {"InterfaceBoundToNoDriver",
     [](DoctorTest& test) {
         test.attachReader();
         // The file is replaced whole, so the missing DRIVER= line is the fault: the interface
         // exists but nothing has claimed it. The next row writes the same file with another
         // driver's name.
         write(test.benchRoot() + kInterface + "/uevent", "DEVTYPE=usb_interface\n");
     },
     "hidraw_nodes", "interface 1-1:1.0 is bound to no driver", "sudo modprobe usbhid", 2},
    {"InterfaceHeldByAnotherDriver",
     [](DoctorTest& test) {
         test.attachReader();
         // The finding quotes this name, and the advice changes with it: a foreign driver calls
         // for closing the program that holds the interface, while no driver at all calls for
         // loading usbhid.
         write(test.benchRoot() + kInterface + "/uevent", "DEVTYPE=usb_interface\nDRIVER=usbfs\n");
     },
     "hidraw_nodes", "interface 1-1:1.0 is held by usbfs, not by usbhid", "close that program", 2},
    {"NodeWithoutDeviceFile",
     [](DoctorTest& test) {
         test.attachReader();
         // Sysfs still lists hidraw0, so the fault is the device file alone. The fix accordingly
         // starts udevd and does not load a module.
         removeAll(test.benchRoot() + "/dev/hidraw0");
     },
     "hidraw_nodes", "the kernel made hidraw0 for interface 1-1:1.0, but /dev/hidraw0 does not exist",
     "systemctl start systemd-udevd", 2},
    {"NodeNotOpenable", [](DoctorTest& test) { test.attachReader(); },
     "node_access", "/dev/hidraw0 cannot be opened for reading and writing (Permission denied): owned by root:",
     "The udev rule grants the user at the seat access", 3, true},
    {"NoRuleInstalled",
     [](DoctorTest& test) {
         test.attachReader();
         // This is the one copy on the planted host, so the search comes up empty in each folder,
         // and the finding lists the folders in their order of precedence.
         removeAll(test.hostRoot() / "etc/udev/rules.d/70-rfid-reader.rules");
     },
     "udev_rule",
     "no rule for ffff:0035 in /etc/udev/rules.d, /run/udev/rules.d, /usr/local/lib/udev/rules.d, "
     "/usr/lib/udev/rules.d, /lib/udev/rules.d",
     "copy 70-rfid-reader.rules (packaging/ in the sources) to /etc/udev/rules.d", 3, true},
    {"RuleSwitchedOff",
     [](DoctorTest& test) {
         test.attachReader();
         // rename does not create the target's folder, so it has to be there first.
         fs::create_directories(test.hostRoot() / "usr/lib/udev/rules.d");
         fs::rename(test.hostRoot() / "etc/udev/rules.d/70-rfid-reader.rules",
                    test.hostRoot() / "usr/lib/udev/rules.d/70-rfid-reader.rules");
         // The link must have the same file name as the rule now in /usr/lib: for one name the
         // /etc entry wins, and pointing to /dev/null it switches that name off. The rule file
         // itself is intact, which is why the fix is to remove the link.
         fs::create_symlink("/dev/null", test.hostRoot() / "etc/udev/rules.d/70-rfid-reader.rules");
     },
     "udev_rule", "/etc/udev/rules.d/70-rfid-reader.rules switches the reader's rule off",
     "Remove it (sudo rm ", 3, true},
    {"RuleTaggingAfterSeatLate",
     [](DoctorTest& test) {
         test.attachReader();
         // Files are applied in the order of their names. 73-seat-late.rules acts on tags set
         // before it, so with 99 in place of 70 the tag is set after that point, though the rule's
         // text is unchanged.
         fs::rename(test.hostRoot() / "etc/udev/rules.d/70-rfid-reader.rules",
                    test.hostRoot() / "etc/udev/rules.d/99-rfid-reader.rules");
     },
     "udev_rule", "a uaccess tag set after 73-seat-late.rules grants nothing", "number below 73", 3, true},
    {"UdevdNotRunning",
     [](DoctorTest& test) {
         test.attachReader();
         // The tagged records stay in place, so the finding has to come from the missing control
         // file and not from a missing tag.
         removeAll(test.hostRoot() / "run/udev/control");
     },
     "udev_tag", "udevd is not running", "sudo systemctl start systemd-udevd", 3, true},
    {"NodeWithoutUaccessTag",
     [](DoctorTest& test) {
         test.attachReader();
         // Overwrites the record of hidraw0 alone. The seat property is kept, so the tag is the
         // one thing gone.
         write(test.hostRoot() / "run/udev/data/c243:0", "E:ID_SEAT=seat0\n");
     },
     "udev_tag", "/dev/hidraw0 carries no uaccess tag", "sudo udevadm trigger", 3, true},
    {"RemoteSession",
     [](DoctorTest& test) {
         test.attachReader();
         // A remote session belongs to no seat, so seat0 is left without an active session as
         // well. The cgroup line still says session 2, and through it the file written next
         // describes the caller's own session.
         write(test.hostRoot() / "run/systemd/seats/seat0", "");
         write(test.hostRoot() / "run/systemd/sessions/2", "REMOTE=1\nREMOTE_HOST=10.0.0.7\nSERVICE=sshd\n");
     },
     "seat", "this is a remote session (2, from 10.0.0.7)", "GROUP=\"plugdev\", MODE=\"0660\"", 3, true},
    {"AnotherUserAtTheSeat",
     [](DoctorTest& test) {
         test.attachReader();
         // The caller is still 1000 in session 2, but seat0 now shows session 5 of uid 1001 as
         // active, so access by the seat belongs to somebody else.
         write(test.hostRoot() / "run/systemd/seats/seat0", "ACTIVE=5\nACTIVE_UID=1001\n");
     },
     "seat", "the active session on seat0 is 1001's", "Switch to your session at the seat", 3, true},
    {"NobodyAtTheSeat",
     [](DoctorTest& test) {
         test.attachReader();
         // An empty seat file means that the seat exists and nobody is active on it. The
         // LogindNotRunning row removes the whole folder, which is read as logind not running.
         write(test.hostRoot() / "run/systemd/seats/seat0", "");
     },
     "seat", "nobody has an active session on seat0", "Log in at the computer's screen", 3, true},
    {"LogindNotRunning",
     [](DoctorTest& test) {
         test.attachReader();
         removeAll(test.hostRoot() / "run/systemd/seats");
     },
     "seat", "logind is not running: the uaccess tag grants nobody access", "71-rfid-reader-group.rules", 3, true},
    {"ReaderNotAnswering",
     [](DoctorTest& test) { test.attachReader(sim::ReaderFault::NoAnswer); },
     "version", "/dev/hidraw0: the reader refused or answered wrongly when asking for its version",
     "Unplug the reader and plug it in again", 4},
    {"TransfersFailing",
     [](DoctorTest& test) {
         // Fails at the same check as NoAnswer, but a broken transfer gives status 5 where a
         // refused or wrong answer gives 4, so a script can tell the two apart.
         test.attachReader(sim::ReaderFault::FailingTransfer);
     },
     "version", "asking for its version", "Unplug the reader and plug it in again", 5},
    {"NoKeyboardInterface",
     [](DoctorTest& test) { test.attachWithoutKeyboard(); },
     "keyboard", "USB device 1-1 has no keyboard interface", "Configuring it works without one", 2},
};

// Plants one row's fault, runs the checks and judges the row's check by itself, then looks at
// those before it. Later checks are left alone, since one fault may well affect them too.
TEST_P(DoctorFaultTest, TheCheckOfThePlantedFaultFailsWithItsFixAndStatus)
{
    const Failure& fault = GetParam();
    fault.plant(*this);
    DeniedPlatform denied;
    const std::vector<CheckResult> results = check(fault.denied ? &denied : nullptr);
    // Looked up by id and not by position, so the table does not depend on the number of checks.
    const auto named = std::find_if(results.begin(), results.end(),
                                    [&](const CheckResult& r) { return r.id == fault.check; });
    // Has to stop the test here, as the lines below dereference the iterator.
    ASSERT_NE(named, results.end());
    EXPECT_EQ(named->verdict, Verdict::Fail);
    EXPECT_THAT(named->finding, HasSubstr(fault.finding));
    EXPECT_THAT(named->fix, HasSubstr(fault.fix));
    // The result carries a problem, and code() turns it into the exit status that the table gives
    // as a number.
    EXPECT_EQ(code(named->problem), fault.status);
    // Before it nothing failed, but for the node that does not open: the
    // symptom of every fault of access.
    for (auto earlier = results.begin(); earlier != named; ++earlier)
        EXPECT_TRUE(earlier->verdict != Verdict::Fail || (fault.denied && earlier->id == "node_access"))
            << earlier->id << ": " << earlier->finding;
    // For an access fault the first failure may be node_access and not the row's own check. The
    // status agrees all the same, because the rows with denied set expect 3, as NodeNotOpenable
    // does.
    EXPECT_EQ(code(diagnosis::firstFailure(results)), fault.status);
}

// Names the tests after the rows, for example
// Planted/DoctorFaultTest.TheCheckOfThePlantedFaultFailsWithItsFixAndStatus/NoRuleInstalled, so a
// single fault can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Planted, DoctorFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& planted) { return std::string(planted.param.name); });

// The baseline of the fault tests: if the healthy host did not pass, a failure elsewhere would say
// nothing about its planted fault.
TEST_F(DoctorTest, EveryCheckHoldsOnAHealthyHost)
{
    attachReader();
    const std::vector<CheckResult> results = check();
    std::vector<std::string> ids;
    for (const CheckResult& result : results) {
        ids.push_back(result.id);
        EXPECT_EQ(result.verdict, Verdict::Pass) << result.id << ": " << result.finding;
    }
    // Pins the order as well as the set of checks. Other tests use positions from this list, such
    // as results[3] for udev_rule and results[5] for seat, so a new or moved check means going
    // through those too.
    EXPECT_THAT(ids, ::testing::ElementsAre("usb_device", "hidraw_nodes", "node_access", "udev_rule",
                                            "udev_tag", "seat", "version", "keyboard"));
    EXPECT_THAT(results[0].finding, HasSubstr("ffff:0035 at 1-1 (bus 1, device 2)"));
    // The word in brackets says how the rule grants access; a rule that sets GROUP or MODE shows
    // "(group or mode)" there.
    EXPECT_THAT(results[3].finding, HasSubstr("/etc/udev/rules.d/70-rfid-reader.rules (uaccess)"));
    EXPECT_THAT(results[5].finding, HasSubstr("has the active session (2) on seat0"));
    EXPECT_THAT(results[7].finding, HasSubstr("/dev/input/event0 open for scan"));

    // A second run on the same host, this time through the printer, to check the line's layout and
    // the closing sentence.
    const Ran text = doctor(false);
    EXPECT_EQ(text.status, 0);
    EXPECT_THAT(text.out, HasSubstr("  ok    USB device: ffff:0035 at 1-1"));
    EXPECT_THAT(text.out, ::testing::EndsWith("Every check holds.\n"));
}

// Without a reader the host's own checks still run: a technician learns
// that the rule, udevd and the seat are ready before plugging one in.
TEST_F(DoctorTest, WithoutAReaderTheHostChecksRunAndTheOthersAreSkipped)
{
    // No reader is attached, and that is the whole setup.
    const Ran ran = doctor(true);
    EXPECT_EQ(ran.status, 2);
    const nlohmann::json json = ran.json();
    EXPECT_EQ(json["status"], 2);
    std::vector<std::string> verdicts;
    for (const auto& check : json["checks"]) verdicts.push_back(check["verdict"]);
    // In the order of the checks: usb_device fails; hidraw_nodes, node_access, version and
    // keyboard need a reader and are skipped; udev_rule, udev_tag and seat pass on the planted
    // host alone.
    EXPECT_THAT(verdicts, ::testing::ElementsAre("fail", "skip", "skip", "pass", "pass", "pass", "skip", "skip"));
    EXPECT_EQ(json["checks"][0]["check"], "usb_device");
    EXPECT_THAT(json["checks"][0]["fix"].get<std::string>(), HasSubstr("lsusb -d ffff:0035"));
    // A check without a fix has the key with a null value, so a reader of the JSON finds the same
    // fields in each check.
    EXPECT_TRUE(json["checks"][3]["fix"].is_null());
}

// corvanectl doctor looks at this machine: with no reader on the bench its
// first check fails, whatever the machine's rules, udevd and seat are.
TEST_F(DoctorTest, TheCommandChecksThisMachine)
{
    // Goes through the real command line, which knows nothing of root_ or uid_. Therefore just the
    // first check's result is compared; the rest depend on the machine that runs the test.
    const Ran ran = corvanectl({"doctor", "--json"});
    EXPECT_EQ(ran.status, 2);
    const nlohmann::json json = ran.json();
    EXPECT_EQ(json["status"], 2);
    // Has to hold before the indexing below; the command reports a check even when it was skipped.
    ASSERT_EQ(json["checks"].size(), 8u);
    EXPECT_EQ(json["checks"][0]["check"], "usb_device");
    EXPECT_EQ(json["checks"][0]["verdict"], "fail");
    const Ran text = corvanectl({"doctor"});
    EXPECT_EQ(text.status, 2);
    EXPECT_THAT(text.out, HasSubstr("  FAIL  USB device: no USB device with the reader's ids (ffff:0035)"));
}

// Covers the printed form of two related failures: the closed node and its cause further down the
// list.
TEST_F(DoctorTest, AFailureIsPrintedWithItsFixAndTheStatus)
{
    // udevd not running, the node not opening as the symptom of it.
    attachReader();
    // The record keeps its tag, so udev_tag fails for the missing control file.
    fs::remove(root_ / "run/udev/control");
    DeniedPlatform denied;
    const Ran ran = doctor(false, &denied);
    EXPECT_EQ(ran.status, 3);
    EXPECT_THAT(ran.out, HasSubstr("  FAIL  udevd and the uaccess tag: udevd is not running"));
    EXPECT_THAT(ran.out, HasSubstr("\n        Fix: Start it: sudo systemctl start systemd-udevd"));
    // The summary names node_access because it comes before udev_tag in the order of the checks,
    // although the cause is udevd. Both have status 3.
    EXPECT_THAT(ran.out, HasSubstr("The first failed check is \"access to the nodes\" (exit status 3)."));
}

// A group rule grants without the seat: a user over SSH with access by
// group needs nothing more.
TEST_F(DoctorTest, AccessByAGroupRuleNeedsNeitherTheTagNorTheSeat)
{
    attachReader();
    // Overwrites the packaged rule under the same name, so no uaccess rule is left on the host.
    // The rule is continued over a line end, so this also takes the joining of lines through the
    // whole check.
    write(root_ / "etc/udev/rules.d/70-rfid-reader.rules",
          "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", \\\n  ATTRS{idProduct}==\"0035\", "
          "GROUP=\"plugdev\", MODE=\"0660\"\n");
    // With this record empty, the seat idle and the session remote, nothing is left of access
    // through the seat. That each check still passes, without even a note, shows that the group
    // rule is enough by itself.
    write(root_ / "run/udev/data/c243:0", "");
    write(root_ / "run/systemd/seats/seat0", "");
    write(root_ / "run/systemd/sessions/2", "REMOTE=1\n");
    const std::vector<CheckResult> results = check();
    for (const CheckResult& result : results)
        EXPECT_EQ(result.verdict, Verdict::Pass) << result.id << ": " << result.finding;
    EXPECT_THAT(results[3].finding, HasSubstr("(group or mode)"));
}

// Root opens the node whatever the rules are, so success as root proves nothing for the user who
// will work with the reader. The findings have to say so.
TEST_F(DoctorTest, AsRootTheSeatIsNotJudged)
{
    attachReader();
    // Just the uid reported to the checks; session and seat files still belong to uid 1000.
    uid_ = 0;
    const std::vector<CheckResult> results = check();
    EXPECT_EQ(results[5].verdict, Verdict::Skip);
    EXPECT_THAT(results[5].finding, HasSubstr("run it without sudo"));
    EXPECT_THAT(results[2].finding, HasSubstr("as root: the user of the reader may still lack access"));
}


// Access that works some other way (by group or mode, or as root) makes a
// missing rule, udevd or tag a note, not a failure: the reader opens and
// answers, and doctor says so with status 0.
TEST_F(DoctorTest, AccessThatWorksAnotherWayNotesWhatIsMissingWithoutFailing)
{
    // Relative on purpose: joined to a root with /, an absolute path would replace the root and
    // lead to the machine's own /etc.
    const fs::path rule = "etc/udev/rules.d/70-rfid-reader.rules";
    const struct {
        const char* name;
        // Takes the root as a parameter, and runs on a freshly planted host in each round of the
        // loop.
        std::function<void(const fs::path&)> plant;
        uint32_t uid;
        const char* check;
        const char* finding;
    } cases[] = {
        {"no rule, a node opened by its mode", [&](const fs::path& root) { fs::remove(root / rule); }, kUser,
         "udev_rule", "no rule for ffff:0035 in /etc/udev/rules.d, /run/udev/rules.d"},
        {"no rule, as root", [&](const fs::path& root) { fs::remove(root / rule); }, 0, "udev_rule",
         "no rule for ffff:0035 in /etc/udev/rules.d"},
        {"the rule switched off",
         [&](const fs::path& root) {
             // create_symlink fails when the name is taken, so the rule goes first. Unlike in the
             // fault table no copy is left in another folder: the link by itself already counts as
             // switching the rule off.
             fs::remove(root / rule);
             fs::create_symlink("/dev/null", root / rule);
         },
         kUser, "udev_rule", "/etc/udev/rules.d/70-rfid-reader.rules switches the reader's rule off"},
        {"a rule after 73-seat-late.rules",
         [&](const fs::path& root) { fs::rename(root / rule, root / "etc/udev/rules.d/99-rfid-reader.rules"); },
         kUser, "udev_rule", "a uaccess tag set after 73-seat-late.rules grants nothing"},
        {"udevd not running, as root in a container",
         [&](const fs::path& root) { fs::remove(root / "run/udev/control"); }, 0, "udev_tag",
         "udevd is not running"},
        {"the node untagged", [&](const fs::path& root) { write(root / "run/udev/data/c243:0", "V:1\n"); },
         kUser, "udev_tag", "/dev/hidraw0 carries no uaccess tag"},
    };
    // Once is enough: the reader lives on the bench, which emptying root_ does not touch.
    attachReader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a healthy host again. The folder has to be empty, or copying the
        // rule in plantHealthyHost would throw.
        fs::remove_all(root_);
        plantHealthyHost();
        c.plant(root_);
        // Set in each round, so that uid 0 from one case does not carry over to the next.
        runAs(c.uid);
        const Ran text = doctor(false);
        EXPECT_EQ(text.status, 0) << text.out;
        const Ran json = doctor(true);
        EXPECT_EQ(json.status, 0);
        const nlohmann::json report = json.json();
        ASSERT_EQ(report["checks"].size(), 8u) << json.out;
        EXPECT_EQ(report["status"], 0);
        // Without this count the loop would pass even if the expected check were missing from the
        // report or had another id.
        size_t noted = 0;
        for (const nlohmann::json& check : report["checks"]) {
            // Holds for the whole report and not just for the named check, so a fault may not
            // cause a failure somewhere else either.
            EXPECT_NE(check["verdict"], "fail") << check["check"] << ": " << check["finding"];
            if (check["check"] != c.check) continue;
            ++noted;
            EXPECT_EQ(check["verdict"], "note");
            EXPECT_THAT(check["finding"].get<std::string>(), HasSubstr(c.finding));
            // The ending explains why the gap is not a failure, and it differs by uid: a node that
            // opens for an ordinary user does so by group or mode, while one that opens for root
            // says nothing about that user.
            EXPECT_THAT(check["finding"].get<std::string>(),
                        HasSubstr(c.uid == 0 ? "; the nodes open here as root, which tells nothing of the reader's user"
                                             : "; the nodes open all the same, by group or mode"));
            // Access works, so there is nothing to mend. The notes of the keyboard check do carry
            // a fix, so a null here belongs to these cases and not to notes in general.
            EXPECT_TRUE(check["fix"].is_null());
            EXPECT_EQ(check["status"], 0);
        }
        EXPECT_EQ(noted, 1u);
        EXPECT_THAT(text.out, HasSubstr("\n  note  "));
        EXPECT_THAT(text.out, HasSubstr(c.finding));
        // Replaces "Every check holds.", which is printed when there are no notes.
        EXPECT_THAT(text.out, ::testing::EndsWith("No check failed; the notes name what this access does without.\n"));
        EXPECT_THAT(text.out, Not(HasSubstr("Fix:")));
    }
}

// The group rule doctor gives a user not at the seat grants the keyboard
// interface too, so scan works with it.
TEST_F(DoctorTest, TheGroupRuleGrantsTheHidrawNodeAndTheKeyboard)
{
    attachReader();
    // Nobody at the seat and a remote session make the seat check fail, and its fix is where the
    // group rule is offered.
    write(root_ / "run/systemd/seats/seat0", "");
    write(root_ / "run/systemd/sessions/2", "REMOTE=1\n");
    DeniedPlatform denied;
    const std::vector<CheckResult> results = check(&denied);
    ASSERT_EQ(results[5].id, "seat");
    EXPECT_EQ(results[5].verdict, Verdict::Fail);
    // Compared as one text with its line ends, since users are meant to copy it into the file as
    // it stands. The hidraw line comes first, then the input line for the keyboard.
    EXPECT_THAT(results[5].fix,
                HasSubstr("/etc/udev/rules.d/71-rfid-reader-group.rules:\n"
                          "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", "
                          "GROUP=\"plugdev\", MODE=\"0660\"\n"
                          "SUBSYSTEM==\"input\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", "
                          "GROUP=\"plugdev\", MODE=\"0660\"\n"));
}

// A keyboard interface that does not open is a note, not a failure: only
// scan needs it. Its fix fits the access the hidraw nodes have: the
// package's keyboard rule at the seat, the group rule's second line for a group.
TEST_F(DoctorTest, TheKeyboardsFixFitsTheAccessInUse)
{
    const std::string hidrawUaccess =
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", TAG+=\"uaccess\"\n";
    // Ends with a line end so that it can be written as a file or have another line put after it.
    // inputGroup has none, because it is also looked up inside the fix, where the text that
    // follows supplies it.
    const std::string hidrawGroup =
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", GROUP=\"plugdev\", "
        "MODE=\"0660\"\n";
    const std::string inputGroup =
        "SUBSYSTEM==\"input\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", GROUP=\"plugdev\", "
        "MODE=\"0660\"";
    // Turns the host into one reached over the network: nobody at the seat, a remote session, and
    // a record with a version but no tag. Access to the hidraw node can then come just from a
    // group or mode, which decides the fix for the keyboard.
    const auto remote = [](const fs::path& root) {
        write(root / "run/systemd/seats/seat0", "");
        write(root / "run/systemd/sessions/2", "REMOTE=1\n");
        write(root / "run/udev/data/c243:0", "V:1\n");
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;
        // Whether the hidraw node is closed too. The keyboard's event node is closed in all of
        // these cases.
        bool denied;
        // A std::string, unlike in the other tables, because one of the cases puts it together
        // from inputGroup.
        std::string fix;
    } cases[] = {
        {"at the seat, the packaged rule only", [](const fs::path&) {}, false,
         "For scan at the seat: copy 71-rfid-reader-keyboard.rules (in /usr/share/rfid-reader with the library "
         "package,\npackaging/ in the sources) to /etc/udev/rules.d; then: sudo udevadm control --reload && sudo "
         "udevadm trigger"},
        {"at the seat, the keyboard rule installed",
         [](const fs::path& root) {
             // The rule is on disk but the keyboard stays closed, so the advice changes from
             // installing the rule to having udev apply it.
             fs::copy_file(READER_KEYBOARD_RULE, root / "etc/udev/rules.d/71-rfid-reader-keyboard.rules");
         },
         false,
         "The rule tags the keyboard interface uaccess, but it was not applied to it: sudo udevadm control "
         "--reload && sudo udevadm trigger"},
        {"by group, a rule for the hidraw node only",
         [&](const fs::path& root) {
             // Has to be combined with the next line: the first takes away access through the
             // seat, the second puts a group rule in place of the packaged one.
             remote(root);
             write(root / "etc/udev/rules.d/70-rfid-reader.rules", hidrawGroup);
         },
         false,
         "nothing grants the keyboard interface so: add to /etc/udev/rules.d/71-rfid-reader-group.rules:\n" +
             inputGroup + "\nthen: sudo udevadm control --reload && sudo udevadm trigger"},
        {"by group, a rule for both",
         [&](const fs::path& root) {
             remote(root);
             // With both lines installed nothing is left to add, so the expected fix speaks of
             // applying the rule.
             write(root / "etc/udev/rules.d/70-rfid-reader.rules", hidrawGroup + inputGroup + "\n");
         },
         false, "The group rule covers the keyboard interface too, but it was not applied to it"},
        {"no access at all", [](const fs::path&) {}, true,
         "Once the nodes open: at the seat, scan needs the package's keyboard rule as well,\ncopy "
         "71-rfid-reader-keyboard.rules"},
    };
    attachReader();
    // Stays set for the whole loop. The hidraw node still opens, except in the case that passes a
    // DeniedPlatform.
    keyboardDenied_ = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_);
        plantHealthyHost();
        c.plant(root_);
        DeniedPlatform denied;
        const std::vector<CheckResult> results = check(c.denied ? &denied : nullptr);
        // The keyboard check is the last one, so back() finds it however many come before it.
        ASSERT_EQ(results.back().id, "keyboard");
        // Configuring works without it: a note with what grants it, no failure.
        EXPECT_EQ(results.back().verdict, Verdict::Note);
        EXPECT_THAT(results.back().finding, HasSubstr("/dev/input/event0 cannot be opened for scan (Permission denied)"));
        EXPECT_THAT(results.back().finding, HasSubstr("; configuring the reader works without it"));
        EXPECT_THAT(results.back().fix, HasSubstr(c.fix));
        // A note must not change the exit status: its problem maps to 0, just as for a check that
        // passed.
        EXPECT_EQ(code(results.back().problem), 0);
    }
}

// The keyboard interface opened to the user at the seat by a rule lets any
// program of theirs read card numbers: a note that says so and how to take
// it away; the packaged rule alone does not open it so.
TEST_F(DoctorTest, AKeyboardInterfaceOpenedToTheSeatIsANote)
{
    attachReader();
    // Run before the keyboard rule is installed. The event node opens here as well, so the note
    // further down comes from the rule and not from the node being open.
    const std::vector<CheckResult> packaged = check();
    ASSERT_EQ(packaged.back().id, "keyboard");
    EXPECT_EQ(packaged.back().verdict, Verdict::Pass) << packaged.back().finding;

    // keyboardDenied_ is not set, so the node opens: this note is about access that exists, where
    // the previous test's is about access that is missing.
    fs::copy_file(READER_KEYBOARD_RULE, root_ / "etc/udev/rules.d/71-rfid-reader-keyboard.rules");
    const Ran text = doctor(false);
    EXPECT_EQ(text.status, 0);
    // The finding names the rule file that grants the access, and the fix follows on its own line,
    // indented by eight spaces as under a failure.
    EXPECT_THAT(text.out,
                HasSubstr("\n  note  keyboard interface: /dev/input/event0 open for scan, granted to the user at the "
                          "seat by /etc/udev/rules.d/71-rfid-reader-keyboard.rules: any program of theirs can read "
                          "the card numbers the reader types\n"
                          "        Fix: Where scan is not needed, take the keyboard interface away again"));
    EXPECT_THAT(text.out, HasSubstr("(sudo rm /etc/udev/rules.d/71-rfid-reader-keyboard.rules for the package's "
                                    "keyboard rule)"));
    // A note can carry a fix while the overall status stays 0; here the fix is a removal.
    const nlohmann::json report = doctor(true).json();
    EXPECT_EQ(report["status"], 0);
    EXPECT_EQ(report["checks"].back()["verdict"], "note");
    EXPECT_THAT(report["checks"].back()["fix"].get<std::string>(), HasSubstr("sudo rm /etc/udev/rules.d/"));
}

// Several failures: each is printed with its fix, the summary and the exit
// status are the first's, and the JSON gives each check's own.
TEST_F(DoctorTest, SeveralFailuresAreEachPrintedAndTheFirstGivesTheStatus)
{
    // Three separate faults plus the denied platform. Together they give the four failures listed
    // in the table below.
    attachWithoutKeyboard();
    fs::remove(root_ / "etc/udev/rules.d/70-rfid-reader.rules");
    fs::remove(root_ / "run/udev/control");
    DeniedPlatform denied;
    const Ran json = doctor(true, &denied);
    EXPECT_EQ(json.status, 3);
    const nlohmann::json report = json.json();
    EXPECT_EQ(report["status"], 3);
    // One row for each check, in their order. Seat passes because the logind files are untouched,
    // and version is skipped because no node opens to ask. The keyboard row has 2 as its own
    // status although the report as a whole ends with 3.
    const struct {
        const char* check;
        const char* verdict;
        int status;
        const char* fix;  // nullptr: none
    } expected[] = {
        {"usb_device", "pass", 0, nullptr},
        {"hidraw_nodes", "pass", 0, nullptr},
        {"node_access", "fail", 3, "The udev rule grants the user at the seat access"},
        {"udev_rule", "fail", 3, "copy 70-rfid-reader.rules"},
        {"udev_tag", "fail", 3, "sudo systemctl start systemd-udevd"},
        {"seat", "pass", 0, nullptr},
        {"version", "skip", 0, nullptr},
        {"keyboard", "fail", 2, "Configuring it works without one"},
    };
    // Guards the indexing in the loop, and makes a new check show up here first.
    ASSERT_EQ(report["checks"].size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const nlohmann::json& check = report["checks"][i];
        SCOPED_TRACE(expected[i].check);
        EXPECT_EQ(check["check"], expected[i].check);
        EXPECT_EQ(check["verdict"], expected[i].verdict);
        EXPECT_EQ(check["status"], expected[i].status);
        if (expected[i].fix)
            EXPECT_THAT(check["fix"].get<std::string>(), HasSubstr(expected[i].fix));
        else
            EXPECT_TRUE(check["fix"].is_null());
    }

    const Ran text = doctor(false, &denied);
    EXPECT_EQ(text.status, 3);
    // Each failure's line, then its fix under it; the lines in the checks' order.
    size_t at = 0;
    // The pieces are looked up one after the other. Most start with a line end, so that they match
    // at the beginning of a printed line and not inside a finding.
    for (const char* lines : {"  FAIL  access to the nodes: /dev/hidraw0 cannot be opened",
                              "\n        Fix: The udev rule grants the user at the seat access",
                              "\n  FAIL  udev rule: no rule for ffff:0035", "\n        Fix: Install the library package",
                              "\n  FAIL  udevd and the uaccess tag: udevd is not running",
                              "\n        Fix: Start it: sudo systemctl start systemd-udevd",
                              "\n  ok    active local seat: ", "\n  skip  the reader answers: its nodes cannot be opened",
                              "\n  FAIL  keyboard interface: USB device 1-1 has no keyboard interface",
                              "\n        Fix: If the reader types elsewhere",
                              "\nThe first failed check is \"access to the nodes\" (exit status 3).\n"}) {
        // Searches on from the previous match, so a piece that is printed but too early in the
        // text counts as missing.
        const size_t found = text.out.find(lines, at);
        ASSERT_NE(found, std::string::npos) << lines << "\nin:\n" << text.out;
        at = found;
    }
    // A fix under each failure and under nothing else.
    const auto count = [&](const std::string& word) {
        // Moves on by one character after a match and stops at npos, so n is the number of places
        // at which the word begins.
        size_t n = 0;
        for (size_t i = text.out.find(word); i != std::string::npos; i = text.out.find(word, i + 1)) ++n;
        return n;
    };
    // Four, for node_access, udev_rule, udev_tag and keyboard. The same number of fixes, together
    // with the order checked above, shows that the passed and skipped checks print none.
    EXPECT_EQ(count("  FAIL  "), 4u);
    EXPECT_EQ(count("        Fix: "), 4u);
}


// What a rule file does as udev reads it, described for the table below.
std::string described(const diagnosis::ReaderRule& rule, const std::string& root)
{
    // Gives "-" when the rule does not reach the device, else what it grants: "uaccess", "group",
    // "uaccess+group", or "nothing" for a rule that matches but grants no access.
    const auto grants = [](bool reaches, bool uaccess, bool group) {
        return !reaches ? std::string("-") : std::string(uaccess ? "uaccess" : "") + (uaccess && group ? "+" : "") +
                                                 (group ? "group" : "") + (uaccess || group ? "" : "nothing");
    };
    // Cuts off the temporary folder, so /tmp/doctor-rules-abc123/etc/udev/rules.d/70-x.rules is
    // written as /etc/udev/rules.d/70-x.rules and the table can hold fixed texts.
    return rule.file.substr(root.size()) + " hidraw:" +
           grants(rule.reachesHidraw, rule.tagsUaccess, rule.setsGroupOrMode) + " keyboard:" +
           grants(rule.reachesKeyboard, rule.keyboardTagsUaccess, rule.keyboardGroupOrMode);
}

// The rule files, their folders and their lines as udev reads them: which
// file is in effect for a name, in which order, and which lines reach the
// reader's hidraw node and its keyboard. Lines meant for the reader that
// udev does not apply say why.
TEST(DoctorRules, AreReadAsUdevReadsThem)
{
    // Matches the same node as group below but grants differently. In the precedence cases the
    // result therefore shows which of two files with the same name was read: "hidraw:group" means
    // that the one holding group won.
    const std::string hidraw =
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", TAG+=\"uaccess\"\n";
    const std::string group =
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", GROUP=\"plugdev\", MODE=\"0660\"\n";
    // Takes the rule files as they are on disk, so these cases fail when an edit to them changes
    // what they reach.
    const auto fileText = [](const char* path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string packaged = fileText(READER_UDEV_RULE), keyboardRule = fileText(READER_KEYBOARD_RULE);
    // A marker in place of a file's text: the loop makes a symbolic link for it and not a file
    // with these characters.
    constexpr char kNull[] = "->/dev/null";
    // Declared from the strongest folder to the weakest. Four cases go through neighbouring pairs,
    // so /etc beats /run only by way of the finding's order, while /run over /usr/local/lib, that
    // over /usr/lib, and that over /lib are tested directly.
    const std::string etc = "etc/udev/rules.d/", run = "run/udev/rules.d/", local = "usr/local/lib/udev/rules.d/",
                      usr = "usr/lib/udev/rules.d/", lib = "lib/udev/rules.d/";
    // The cases go from the choice of files, through the joining of lines, to the matching of
    // single keys. Most of the faulty lines differ from the working rule in one detail, so the
    // expected miss belongs to that detail.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // path -> text, or a link to /dev/null
        // The rules that reach the reader, as described() writes them and in the order udev
        // applies them. 60-a.rules in /lib thus comes before 80-b.rules in /etc: the folder
        // decides between equal names, the name decides the order.
        std::vector<std::string> rules;
        // The file that switches the reader's rule off, without the root; empty when there is
        // none. An empty file does this just as a link to /dev/null does.
        std::string maskedBy;
        // The expected part of the one message about a line that misses. Its line number counts
        // from 1 and includes blank lines, so a rule after two empty lines is reported as :3:.
        // Rules for other devices and lines commented out give no message.
        std::string miss;  // "": none
    } cases[] = {
        {"the packaged rule", {{usr + "70-rfid-reader.rules", packaged}},
         {"/usr/lib/udev/rules.d/70-rfid-reader.rules hidraw:uaccess keyboard:-"}},
        {"the packaged rule and the keyboard rule",
         {{usr + "70-rfid-reader.rules", packaged}, {etc + "71-rfid-reader-keyboard.rules", keyboardRule}},
         {"/usr/lib/udev/rules.d/70-rfid-reader.rules hidraw:uaccess keyboard:-",
          "/etc/udev/rules.d/71-rfid-reader-keyboard.rules hidraw:- keyboard:uaccess"}},
        {"/etc before /usr/lib", {{etc + "70-x.rules", group}, {usr + "70-x.rules", hidraw}},
         {"/etc/udev/rules.d/70-x.rules hidraw:group keyboard:-"}},
        {"/run before /usr/local/lib", {{local + "70-x.rules", hidraw}, {run + "70-x.rules", group}},
         {"/run/udev/rules.d/70-x.rules hidraw:group keyboard:-"}},
        {"/usr/local/lib before /usr/lib", {{usr + "70-x.rules", hidraw}, {local + "70-x.rules", group}},
         {"/usr/local/lib/udev/rules.d/70-x.rules hidraw:group keyboard:-"}},
        {"/usr/lib before /lib", {{lib + "70-x.rules", hidraw}, {usr + "70-x.rules", group}},
         {"/usr/lib/udev/rules.d/70-x.rules hidraw:group keyboard:-"}},
        {"files in the order of their names, across folders",
         {{etc + "80-b.rules", group}, {lib + "60-a.rules", hidraw}},
         {"/lib/udev/rules.d/60-a.rules hidraw:uaccess keyboard:-", "/etc/udev/rules.d/80-b.rules hidraw:group keyboard:-"}},
        {"a link to /dev/null in /etc switches the name off",
         {{etc + "70-rfid-reader.rules", kNull}, {usr + "70-rfid-reader.rules", packaged}},
         {}, "/etc/udev/rules.d/70-rfid-reader.rules"},
        {"an empty file in /run switches the name off",
         {{run + "70-rfid-reader.rules", ""}, {lib + "70-rfid-reader.rules", packaged}},
         {}, "/run/udev/rules.d/70-rfid-reader.rules"},
        {"only *.rules files", {{etc + "70-rfid-reader.rules.orig", hidraw}, {etc + "README", hidraw}}, {}},
        {"a rule continued over lines",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", \\\n    ATTRS{idVendor}==\"ffff\", \\\n\tATTRS{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {"/etc/udev/rules.d/70-x.rules hidraw:uaccess keyboard:-"}},
        {"a comment line inside a continued rule is left out",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", \\\n  # the reader\n"
                               "  ATTRS{idProduct}==\"0035\", TAG+=\"uaccess\"\n"}},
         {"/etc/udev/rules.d/70-x.rules hidraw:uaccess keyboard:-"}},
        {"a comment ending in \\ continues into nothing", {{etc + "70-x.rules", "# the reader \\\n" + hidraw}},
         {"/etc/udev/rules.d/70-x.rules hidraw:uaccess keyboard:-"}},
        {"a rule commented out", {{etc + "70-x.rules", "  # " + hidraw}}, {}},
        {"lines ending in CR LF",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", \\\r\nATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\r\n"}},
         {"/etc/udev/rules.d/70-x.rules hidraw:uaccess keyboard:-"}},
        {"a continuation the file ends in", {{etc + "70-x.rules", hidraw.substr(0, hidraw.size() - 1) + " \\\n"}}, {}},
        {"ATTR looks at the node itself",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", ATTR{idVendor}==\"ffff\", ATTR{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {}, "",
         "/etc/udev/rules.d/70-x.rules:1: ATTR{idVendor}==\"ffff\" looks at the node itself, which has no idVendor: "
         "ATTRS{idVendor} looks at the USB device above it"},
        {"!= leaves the reader out",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}!=\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {}, "", "/etc/udev/rules.d/70-x.rules:1: ATTRS{idProduct}!=\"0035\" leaves the reader out"},
        {"ids in upper case",
         {{etc + "70-x.rules", "\n\nSUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"FFFF\", ATTRS{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {}, "",
         "/etc/udev/rules.d/70-x.rules:3: ATTRS{idVendor}==\"FFFF\" does not match \"ffff\": udev compares values "
         "exactly, and the ids are lower case"},
        {"an attribute's name in another case",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idvendor}==\"ffff\", ATTRS{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {}, "", "ATTRS{idvendor}==\"ffff\": the attribute is idVendor, and udev compares names exactly"},
        {"a key in lower case",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", attrs{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {}, "", "udev ignores the line: udev knows no key attrs (its keys are upper case: ATTRS)"},
        {"a value without quotes",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==ffff, ATTRS{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {}, "", "udev ignores the line: the value of ATTRS is not in double quotes"},
        {"a match written as an assignment",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}=\"ffff\", ATTRS{idProduct}==\"0035\", "
                               "TAG+=\"uaccess\"\n"}},
         {}, "", "udev ignores the line: ATTRS compares (== or !=), it does not assign (=)"},
        {"the USB device's subsystem",
         {{etc + "70-x.rules", "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"ffff\", ATTRS{idProduct}==\"0035\", "
                               "MODE=\"0666\"\n"}},
         {}, "", "SUBSYSTEM==\"usb\" matches neither the reader's hidraw node"},
        {"matches on parents fit one device only",
         {{etc + "70-x.rules", "SUBSYSTEM==\"hidraw\", DRIVERS==\"usbhid\", ATTRS{idVendor}==\"ffff\", "
                               "ATTRS{idProduct}==\"0035\", TAG+=\"uaccess\"\n"}},
         {}, "", "must fit one and the same device"},
        {"globs and alternatives",
         {{etc + "70-x.rules", "KERNEL==\"hidraw*\", ATTRS{idVendor}==\"fff[a-f]\", ATTRS{idProduct}==\"0034|0035\", "
                               "MODE=\"0666\"\n"}},
         {"/etc/udev/rules.d/70-x.rules hidraw:group keyboard:-"}},
        {"a quote inside a value, and no subsystem",
         {{etc + "70-x.rules", "ATTRS{product}==\"RFID \\\"Reader\\\", \", ATTRS{idVendor}==\"ffff\",ATTRS{idProduct}=="
                               "\"0035\",TAG+=\"uaccess\"\n"}},
         {"/etc/udev/rules.d/70-x.rules hidraw:uaccess keyboard:uaccess"}},
        {"other devices' rules", {{usr + "60-other.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"1050\", "
                                                          "TAG+=\"uaccess\"\nKERNEL==\"hidraw*\", MODE=\"0600\"\n"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so no file of an earlier one can mask or add to the next.
        char folder[] = "/tmp/doctor-rules-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        const fs::path root = folder;
        for (const auto& [path, text] : c.files) {
            fs::create_directories((root / path).parent_path());
            // Compares the characters, as text is a std::string, so any row holding the marker's
            // text gets the link.
            if (text == kNull)
                fs::create_symlink("/dev/null", root / path);
            else
                std::ofstream(root / path, std::ios::binary) << text;
        }
        // The ids go in as numbers, while the rules hold them as text of four lower-case hex
        // digits: 0x0035 has to match "0035".
        const diagnosis::RuleSearch search = diagnosis::findReaderRules(root.string(), 0xffff, 0x0035);
        std::vector<std::string> rules;
        for (const diagnosis::ReaderRule& rule : search.rules) rules.push_back(described(rule, root.string()));
        EXPECT_EQ(rules, c.rules);
        // An empty path has to be kept apart, because substr throws when it starts beyond the end
        // of the string.
        EXPECT_EQ(search.maskedBy.empty() ? "" : search.maskedBy.substr(root.string().size()), c.maskedBy);
        // With no miss expected the list has to be empty, and otherwise it holds exactly one
        // entry, so a line that is reported twice fails the case.
        if (c.miss.empty())
            EXPECT_THAT(search.misses, ::testing::IsEmpty());
        else
            EXPECT_THAT(search.misses, ::testing::ElementsAre(HasSubstr(c.miss)));
        fs::remove_all(root);
    }
}

// The check says why no rule reaches the reader when a line meant for it
// misses.
TEST_F(DoctorTest, ALineMeantForTheReaderThatMissesIsNamed)
{
    attachReader();
    // The rule is right except for the upper-case FFFF, which udev compares as text and so does
    // not match.
    write(root_ / "etc/udev/rules.d/70-rfid-reader.rules",
          "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"FFFF\", ATTRS{idProduct}==\"0035\", TAG+=\"uaccess\"\n");
    // With a node that opens, the missing rule would be a note; the denied platform makes it the
    // failure expected below.
    DeniedPlatform denied;
    const std::vector<CheckResult> results = check(&denied);
    ASSERT_EQ(results[3].id, "udev_rule");
    EXPECT_EQ(results[3].verdict, Verdict::Fail);
    // The reason follows the list of folders, so the message begins as it does for a host with no
    // rule at all and then names file and line.
    EXPECT_THAT(results[3].finding,
                HasSubstr("/lib/udev/rules.d; /etc/udev/rules.d/70-rfid-reader.rules:1: ATTRS{idVendor}==\"FFFF\" "
                          "does not match \"ffff\""));
    EXPECT_THAT(results[3].fix, HasSubstr("Mend the line as said, or use the packaged rule: Install the library package"));
}

// udev's database as udev writes it: the tags of a node's latest event
// (Q:) are the ones rules match; a database without its version (V:) is
// older than current tags, and all its tags (G:) count.
TEST_F(DoctorTest, TheTagIsReadFromUdevsDatabaseAsUdevWritesIt)
{
    // The rows differ in G:, Q: and V:. The row with uaccessx and xuaccess shows that a tag is
    // compared whole and not as part of a longer one.
    const struct {
        const char* name;
        std::optional<std::string> record;  // nullopt: no file
        Verdict verdict;
        const char* finding;
    } cases[] = {
        {"tagged at its latest event", std::string(kTaggedRecord), Verdict::Pass, "/dev/hidraw0 tagged uaccess"},
        {"tagged by an earlier event only", "E:ID_SEAT=seat0\nG:seat\nG:uaccess\nQ:seat\nV:1\n", Verdict::Fail,
         "/dev/hidraw0 carries the uaccess tag of an earlier event only"},
        {"older udev, without current tags", "E:ID_SEAT=seat0\nG:uaccess\n", Verdict::Pass, "tagged uaccess"},
        {"another tag", "G:uaccessx\nQ:uaccessx\nQ:xuaccess\nV:1\n", Verdict::Fail, "carries no uaccess tag"},
        {"no record", std::nullopt, Verdict::Fail, "/dev/hidraw0 carries no uaccess tag"},
    };
    attachReader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the planted record or that of the previous case; remove does not mind a missing
        // file. A row without a record then really leaves none.
        fs::remove(root_ / "run/udev/data/c243:0");
        if (c.record) write(root_ / "run/udev/data/c243:0", *c.record);
        // Makes a missing tag a failure. With working access it would be a note, and the verdicts
        // in the table would not hold.
        DeniedPlatform denied;
        const std::vector<CheckResult> results = check(&denied);
        ASSERT_EQ(results[4].id, "udev_tag");
        EXPECT_EQ(results[4].verdict, c.verdict) << results[4].finding;
        EXPECT_THAT(results[4].finding, HasSubstr(c.finding));
    }
}

// The node's seat is udev's ID_SEAT: the seat check looks at that seat.
TEST_F(DoctorTest, TheSeatIsTheOneUdevAssignedTheNode)
{
    attachReader();
    // Assigns the node to seat1 but leaves it tagged. seat0 still has kUser's active session, so a
    // check that looked there would pass; the failure shows that seat1 was looked at.
    write(root_ / "run/udev/data/c243:0", "E:ID_SEAT=seat1\nG:uaccess\nQ:uaccess\nV:1\n");
    // Held by the other user, so the seat that the node belongs to is not the caller's.
    write(root_ / "run/systemd/seats/seat1", "ACTIVE=7\nACTIVE_UID=" + std::to_string(kOtherUser) + "\n");
    DeniedPlatform denied;
    const std::vector<CheckResult> results = check(&denied);
    ASSERT_EQ(results[5].id, "seat");
    EXPECT_EQ(results[5].verdict, Verdict::Fail);
    EXPECT_THAT(results[5].finding, HasSubstr("the active session on seat1 is 1001's"));
}

}  // namespace
}  // namespace corvanectl::testing
