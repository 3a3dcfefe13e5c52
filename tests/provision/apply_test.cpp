// The provisioning library's job on one reader, over the scripted platform
// and a throwaway SQLite ledger: a profile applied and read back, a stop
// between settings, a setting the reader does not keep, and the recorded
// apply with its row around the work.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "fake_platform.h"
#include "asset_number.h"
#include "ledger.h"
#include "provision/recorded_apply.h"
#include "provision/settings.h"
#include "provision/steps.h"
#include "reader/reader_selection.h"
#include "virtual_reader.h"

namespace provision {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs provisioning jobs against a fake HID platform with one interface, whose requests go to a
// virtual reader held in memory. A test turns profile text into settings, wraps them in a job and
// hands it to runOn, either through apply or, where a ledger session is needed, directly. It then
// compares three views of the same work: the outcome returned, the settings and requests the
// virtual reader holds, and the ledger row. The interface refers to its reader by pointer, so a
// test can point it at another virtual reader before the next apply.
class ApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reader::platform::FakeInterface iface;
        iface.reader = &virtualReader;
        iface.node = "/dev/hidraw0";
        iface.serial = "SN1";
        iface.hasSerial = true;
        hid.interfaces = {iface};
        char name[] = "/tmp/provision-test-XXXXXX";
        // mkdtemp fills in the X's in the local buffer and returns a pointer to it; the string
        // keeps a copy that outlives this function.
        folder = mkdtemp(name);
    }

    void TearDown() override
    {
        // TearDown runs after a failed ASSERT too, so a job that stopped or failed midway is also
        // held to closing the handles it opened.
        EXPECT_EQ(hid.openDeviceHandles(), 0u);
        std::filesystem::remove_all(folder);
    }

    // Lists anew at each call, so it sees the interfaces as the test has set them by then. ASSERT
    // cannot be used in a function that returns a value: a failed listing is reported by EXPECT
    // and a default ReaderInfo goes back.
    reader::ReaderInfo theReader()
    {
        const auto listed = reader::attachedReaders(hid);
        EXPECT_TRUE(listed && listed->size() == 1);
        return listed ? listed->front() : reader::ReaderInfo{};
    }

    ReaderOutcome apply(const std::string& profile, ApplyOptions options)
    {
        return runOn(hid, theReader(), applyJob(settingsFromProfile(profile, "line.json"), std::move(options)),
                     nullptr);
    }

    reader::platform::FakeHidPlatform hid;
    sim::VirtualReader virtualReader;
    std::string folder;
};

TEST_F(ApplyTest, AProfileIsWrittenAndReadBack)
{
    const ReaderOutcome outcome = apply(R"({"mode": "lf", "prefix": true, "id_formats": [2, 3]})", {});
    ASSERT_FALSE(outcome.failure) << outcome.failure.message;
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(outcome.result, (nlohmann::json{{"configured", true}, {"verified", true}}));
    EXPECT_EQ(outcome.text, "configured and verified\n");
    const sim::ReaderSettings held = virtualReader.settings();
    EXPECT_EQ(held.mode, uint8_t(reader::Mode::Lf));
    EXPECT_EQ(held.enter, reader::prefix::kOn);
    EXPECT_EQ(held.idFormats, (std::vector<uint8_t>{2, 3}));
    // The profile has no key for these: {1} shows that the list [2, 3] went to the ID formats
    // alone.
    EXPECT_EQ(held.icFormats, (std::vector<uint8_t>{1}));

    // Without the read-back fewer requests reach the reader.
    const size_t verified = virtualReader.requests().size();
    // A second reader starts with no requests, so its count is that of the unverified apply alone;
    // on the first one the counts would add up.
    sim::VirtualReader other;
    hid.interfaces.front().reader = &other;
    ASSERT_FALSE(apply(R"({"mode": "lf", "prefix": true, "id_formats": [2, 3]})", {.verify = false}).failure);
    EXPECT_LT(other.requests().size(), verified);
}

TEST_F(ApplyTest, AStopBetweenSettingsLeavesTheRestUnwrittenAndSaysWhatWasWritten)
{
    for (const bool verify : {true, false}) {
        // Both passes start from default settings: one left over from the first pass would count
        // as written in the second.
        virtualReader.setSettings({});
        int asked = 0;
        // The first question gets 1 > 1, no, and the second 2 > 1, yes: one setting goes through
        // before the stop.
        const ReaderOutcome outcome = apply(R"({"mode": "lf", "prefix": true})",
                                            {.verify = verify, .stop = [&asked] { return ++asked > 1; }});
        ASSERT_EQ(outcome.failure.problem, Problem::Interrupted) << outcome.failure.message;
        // Exactly one of the two settings reached the reader, and the line
        // names it as written (read back only when it was), the other as not.
        const sim::ReaderSettings held = virtualReader.settings();
        // Which setting goes first is read from the reader, not assumed. With the mode first and
        // verify on, the line expected below ends "stopped; the mode written and read back; the
        // prefix not written".
        const bool prefixWritten = held.enter == reader::prefix::kOn;
        const bool modeWritten = held.mode == uint8_t(reader::Mode::Lf);
        ASSERT_NE(prefixWritten, modeWritten);
        const std::string written = prefixWritten ? "the prefix" : "the mode";
        const std::string notWritten = prefixWritten ? "the mode" : "the prefix";
        EXPECT_EQ(outcome.failure.message, "/dev/hidraw0: stopped; " + written +
                                               (verify ? " written and read back; " : " written; ") + notWritten +
                                               " not written");
    }
}

// The end format has no getter: it is written through the older command
// set, never read back, and said to be so.
TEST_F(ApplyTest, TheEndFormatIsWrittenThroughTheOlderSetAndNotCalledVerified)
{
    // "verified" speaks only for settings that can be read back: false for the end format alone,
    // true once the mode is there to compare, while "read_back" stays false in both.
    const struct {
        const char* profile;
        nlohmann::json result;
        std::string text;
    } cases[] = {
        {R"({"end_format": 7})",
         {{"configured", true}, {"verified", false}, {"end_format", {{"code", 7}, {"read_back", false}}}},
         "configured; the end format written; the reader cannot report it\n"},
        {R"({"mode": "lf", "end_format": 7})",
         {{"configured", true}, {"verified", true}, {"end_format", {{"code", 7}, {"read_back", false}}}},
         "configured and verified; the end format written; the reader cannot report it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // A new reader for each case, so that neither the 7 nor the request of the case before can
        // pass for this one's.
        sim::VirtualReader fresh;
        hid.interfaces.front().reader = &fresh;
        const ReaderOutcome outcome = apply(c.profile, {});
        // Put back before the ASSERT below can leave the test, as the local reader ends with this
        // scope.
        hid.interfaces.front().reader = &virtualReader;
        ASSERT_FALSE(outcome.failure) << outcome.failure.message;
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(fresh.settings().endFormat, 7);
        // The older set's request, 01 A5 21 01 07 27 5A, once.
        const std::vector<uint8_t> request{0x01, 0xA5, 0x21, 0x01, 0x07, 0x27, 0x5A};
        const auto requests = fresh.requests();
        // Only the beginning is compared, since a request may be longer than these seven bytes;
        // the size check keeps std::equal from reading past a shorter one.
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const std::vector<uint8_t>& sent) {
                                    return sent.size() >= request.size() &&
                                           std::equal(request.begin(), request.end(), sent.begin());
                                }),
                  1);
    }
    // What show prints for it, null, writes nothing.
    EXPECT_TRUE(settingsFromProfile(R"({"end_format": null})", "shown.json").empty());
}

TEST_F(ApplyTest, AStopBeforeTheEndFormatNamesItNotWritten)
{
    int asked = 0;
    // verify is not given here, and the message still says "read back": reading back is the
    // default.
    const ReaderOutcome outcome =
        apply(R"({"mode": "lf", "end_format": 3})", {.stop = [&asked] { return ++asked > 1; }});
    ASSERT_EQ(outcome.failure.problem, Problem::Interrupted) << outcome.failure.message;
    EXPECT_EQ(outcome.failure.message, "/dev/hidraw0: stopped; the mode written and read back; the end format not written");
    EXPECT_EQ(virtualReader.settings().endFormat, 0);
}

TEST_F(ApplyTest, ASettingTheReaderDoesNotKeepFailsTheReadBack)
{
    // With this fault the write itself is not refused, as the unverified apply below succeeds;
    // only comparing what is read back shows that the mode did not change.
    virtualReader.setFault(sim::ReaderFault::KeepsSettings);
    const ReaderOutcome outcome = apply(R"({"mode": "lf"})", {});
    EXPECT_EQ(outcome.failure.problem, Problem::Refused) << outcome.failure.message;
    EXPECT_THAT(outcome.failure.message, HasSubstr("mode"));
    // Not read back, nothing to find out.
    EXPECT_FALSE(apply(R"({"mode": "lf"})", {.verify = false}).failure);
}

// The canonical JSON is what names a profile in the ledger: a file indented
// or ordered otherwise is the same profile.
TEST_F(ApplyTest, AProfileIsNamedByTheHashOfItsCanonicalJson)
{
    // Written out, not computed, so that a change to the canonical form fails here: rows already
    // in a ledger carry the old hash. The source names "a" and "b" differ as well, and do not
    // enter into it.
    const std::string canonical = "fd28f9b1d42c2789f7892bde00d7bc156e85bb0d82e197d9a08ca571a806c9b8";  // {"mode":"lf","prefix":true}
    EXPECT_EQ(profileHash(settingsFromProfile(R"({"mode":"lf","prefix":true})", "a")), canonical);
    EXPECT_EQ(profileHash(settingsFromProfile("{\n  \"prefix\" : true,\n  \"mode\": \"lf\"\n}\n", "b")), canonical);
    EXPECT_NE(profileHash(settingsFromProfile(R"({"mode":"hf","prefix":true})", "c")), canonical);
}

TEST_F(ApplyTest, TheRecordedApplyWritesTheRowAroundTheWorkAndTheAssetNumber)
{
    const std::string locator = folder + "/line.sqlite";
    const Settings profile = settingsFromProfile(R"({"mode":"lf","prefix":true})", "line.json");
    std::ostringstream err;
    OpenedSession opened;
    // A Failure that tests false means success, and opened then holds both ledger and session. The
    // 1000 is the asset number expected in the row and on the reader.
    ASSERT_FALSE(openSession({locator, "station-1", "line.json", false, 1000}, profile, err, {}, opened));
    ASSERT_TRUE(opened.session);

    // The job gets a bare pointer to the session, so opened has to outlive the run.
    const ReaderOutcome outcome = runOn(hid, theReader(), applyJob(profile, {.ledger = opened.session.get()}), nullptr);
    ASSERT_FALSE(outcome.failure) << outcome.failure.message;
    EXPECT_EQ(virtualReader.settings().mode, uint8_t(reader::Mode::Lf));

    const auto rows = opened.ledger->rows({});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    const ledger::Row& row = rows->front();
    EXPECT_EQ(row.completion.outcome, ledger::Outcome::Configured);
    EXPECT_EQ(row.station, "station-1");
    EXPECT_EQ(row.attempt.serial, "SN1");
    EXPECT_EQ(row.attempt.profileName, "line.json");
    EXPECT_EQ(row.attempt.profileSha256, "fd28f9b1d42c2789f7892bde00d7bc156e85bb0d82e197d9a08ca571a806c9b8");
    EXPECT_EQ(row.completion.firmware, virtualReader.settings().version);
    EXPECT_EQ(row.completion.problem, "");
    EXPECT_EQ(row.assetNumber, 1000);
    // The number is also decoded from the reader's own block, as the row alone would not show that
    // it was written there. copy_n takes just as many bytes as an AssetBlock holds.
    ledger::AssetBlock block{};
    std::copy_n(virtualReader.settings().block.begin(), block.size(), block.begin());
    EXPECT_EQ(ledger::assetNumberIn(block), 1000);
}

TEST_F(ApplyTest, AReaderPulledOutMidwayLeavesAFailedRowWithItsProblem)
{
    const std::string locator = folder + "/line.sqlite";
    const Settings profile = settingsFromProfile(R"({"mode":"lf","prefix":true})", "line.json");
    std::ostringstream err;
    OpenedSession opened;
    ASSERT_FALSE(openSession({locator, "station-1", "line.json"}, profile, err, {}, opened));
    // Listed before the unplugging is set, so that whatever listing sends cannot use up the two
    // requests meant for the job.
    const reader::ReaderInfo listed = theReader();
    hid.interfaces.front().unplugAfterRequests = 2;

    const ReaderOutcome outcome = runOn(hid, listed, applyJob(profile, {.ledger = opened.session.get()}), nullptr);
    EXPECT_EQ(outcome.failure.problem, Problem::TransferFailed) << outcome.failure.message;
    const auto rows = opened.ledger->rows({});
    ASSERT_TRUE(rows);
    // The failed run leaves one completed row, neither none nor a second one, with the same
    // message the caller gets.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().completion.outcome, ledger::Outcome::Failed);
    EXPECT_EQ(rows->front().completion.problem, "transfer_failed");
    EXPECT_EQ(rows->front().completion.exitStatus, 5);
    EXPECT_EQ(rows->front().completion.error, outcome.failure.message);
}

TEST_F(ApplyTest, ALedgerThatCannotBeUsedIsRefusedAsBadInput)
{
    const Settings profile = settingsFromProfile(R"({"mode":"lf"})", "line.json");
    std::ostringstream err;
    OpenedSession opened;
    // The locator is the temporary folder itself, which exists but cannot be a SQLite file.
    const Failure failure = openSession({folder, "station-1", "line.json"}, profile, err, {}, opened);
    EXPECT_EQ(failure.problem, Problem::BadInput);
    EXPECT_THAT(failure.message, HasSubstr("a folder, not a ledger file"));
    EXPECT_FALSE(opened.session);
    EXPECT_TRUE(virtualReader.requests().empty());
}

}  // namespace
}  // namespace provision
