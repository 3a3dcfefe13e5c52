// Which reader a --reader text picks, at the edges of its forms, and the
// system's reason a failed transfer's message gives.
#include "corvanectl_fixture.h"

namespace corvanectl::testing {
namespace {

using ::testing::HasSubstr;

// Three readers, serials SN1 to SN3 on /dev/hidraw0 to 2. A text is taken
// whole: a position without leading zeros and within the list, a node, the
// sysfs path as list prints it (or without /sys), a serial as the reader
// reports it; anything else names no reader (status 2), nothing is sent.
TEST_F(CorvanectlTest, ReaderTextEdgesPickOneReaderOrNone)
{
    attachMany(3);
    const std::string syspath = corvanectl({"list", "--json"}).json()[1]["syspath"];
    constexpr int kNone = -1;
    const std::pair<std::string, int> selectors[] = {
        {"1", 0},
        {"3", 2},
        {"0", kNone},                     // positions start at 1
        {"4", kNone},                     // past the last reader
        {"01", kNone},                    // leading zero: no position
        {"99999999999999999999", kNone},  // beyond any number: a serial no reader has
        {"-1", kNone},
        {" 1", kNone},
        {"/dev/hidraw2", 2},
        {"hidraw2", 2},
        {"/dev/hidraw02", kNone},
        {"/dev/hidraw2/", kNone},
        {"hidraw", kNone},
        {syspath, 1},
        {syspath.substr(std::string("/sys").size()), 1},  // without /sys
        {syspath + "/", kNone},
        {"/sys/class/hidraw/hidraw1", kNone},  // the class link: list prints the device's own path
        {syspath.substr(0, syspath.rfind("/hidraw/")), kNone},  // the HID device above it
        {"SN2", 1},
        {"sn2", kNone},  // serials are compared as they are
        {"SN", kNone},   // nor by their beginning
    };
    for (const auto& [selector, chosen] : selectors) {
        SCOPED_TRACE(selector);
        std::vector<size_t> before;
        for (size_t i = 0; i < readers_.size(); ++i) before.push_back(reader(i).requests().size());
        const Ran run = corvanectl({"--reader", selector, "set", "--mode", "lf", "--no-verify"});
        EXPECT_EQ(run.status, chosen == kNone ? 2 : 0) << run.err;
        if (chosen == kNone) {
            EXPECT_EQ(run.err, "corvanectl: no reader matches '" + selector +
                                   "' (give a position, node, sysfs path or serial from `corvanectl list`)\n");
        }
        for (size_t i = 0; i < readers_.size(); ++i)
            EXPECT_EQ(reader(i).requests().size() > before[i], int(i) == chosen) << "reader " << i;
    }
}

// A text that names no reader is echoed with its control characters shown,
// not sent to the terminal (an escape there would move the cursor).
TEST_F(CorvanectlTest, AReaderTextIsEchoedWithItsControlCharactersShown)
{
    attach();
    const Ran run = corvanectl({"--reader", "\x1b[2J\n1", "show"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "corvanectl: no reader matches '\\x1B[2J\\x0A1' (give a position, node, sysfs path or "
                       "serial from `corvanectl list`)\n");
}

// A transfer that fails gives the step it failed in and the system's reason
// for it, as strerror words it; a reader gone says so. Either way the line
// ends with what of the command was written, as a stop's does.
TEST_F(CorvanectlTest, AFailedTransferNamesTheStepAndTheSystemsReason)
{
    const struct {
        sim::ReaderFault fault;
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {sim::ReaderFault::FailingTransfer, {"show"}, 5,
         "/dev/hidraw0: transfer failed while reading the version (Input/output error)"},
        {sim::ReaderFault::WriteFails, {"set", "--mode", "hf"}, 5,
         "/dev/hidraw0: transfer failed while setting the mode (Input/output error); nothing written; the mode not "
         "written"},
        {sim::ReaderFault::ReadFails, {"set", "--prefix", "on"}, 5,
         "/dev/hidraw0: transfer failed while setting the prefix (Input/output error); nothing written; the prefix "
         "not written"},
        {sim::ReaderFault::Unplugged, {"set", "--prefix", "on"}, 5,
         "/dev/hidraw0: the reader went away while setting the prefix; nothing written; the prefix not written"},
    };
    sim::VirtualReader& virtualReader = attach();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        virtualReader.setFault(c.fault);
        const Ran run = corvanectl(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, "corvanectl: " + c.message + "\n");
    }
    // The same words in --all's results.
    virtualReader.setFault(sim::ReaderFault::WriteFails);
    const Ran all = corvanectl({"--all", "--json", "set", "--mode", "hf"});
    EXPECT_EQ(all.json()[0]["error"],
              "/dev/hidraw0: transfer failed while setting the mode (Input/output error); nothing written; the mode "
              "not written");
}

}  // namespace
}  // namespace corvanectl::testing
