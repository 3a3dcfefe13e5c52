// A ledger on a PostgreSQL server that is restarted (nightly maintenance):
// it connects again and goes on, a row open across the restart included;
// a server that stays down stops it once its patience has passed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "ledger.h"
#include "ledger_backends.h"

namespace {

using namespace ledger;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing_support::sharedCluster;

class LedgerReconnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sharedCluster().started()) GTEST_SKIP() << "PostgreSQL: " << sharedCluster().why();
        database_ = sharedCluster().newDatabase();
        locator_ = sharedCluster().locator(database_);
        auto opened = Ledger::open(locator_, Access::Write);
        ASSERT_TRUE(opened) << opened.error().message;
        ledger_ = std::move(opened.value());
    }
    void TearDown() override
    {
        // The cluster serves the rest of the program's tests.
        if (sharedCluster().started()) sharedCluster().startServer();
    }

    // Tries every 20 ms for up to patience; the notices kept.
    void reconnectWithin(std::chrono::milliseconds patience)
    {
        ledger_->setReconnect({patience, 20ms, [this](const std::string& text) {
                                   std::lock_guard lock(noticesMutex_);
                                   notices_.push_back(text);
                               }});
    }

    static Attempt attempt(const std::string& serial) { return {serial, "1-2", "line.json", "aa"}; }

    std::string database_;
    std::string locator_;
    std::unique_ptr<Ledger> ledger_;
    std::mutex noticesMutex_;
    std::vector<std::string> notices_;
};

// Restarted between two readers, and while a reader's row is open: every
// row is completed, none is left "started", and each reconnection is said.
TEST_F(LedgerReconnect, RowsGoOnAcrossARestartedServer)
{
    reconnectWithin(30s);
    const auto first = ledger_->start("bench-1", attempt("SN1"));
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_FALSE(ledger_->finish(*first, {Outcome::Configured}));

    ASSERT_TRUE(sharedCluster().restart());
    const auto second = ledger_->start("bench-1", attempt("SN2"));
    ASSERT_TRUE(second) << second.error().message;
    ASSERT_TRUE(sharedCluster().restart());  // while SN2's row is open
    const Status finished = ledger_->finish(*second, {Outcome::Configured});
    ASSERT_FALSE(finished) << finished->message;

    const auto held = ledger_->rows({});
    ASSERT_TRUE(held) << held.error().message;
    ASSERT_EQ(held->size(), 2u);
    for (const Row& row : *held) EXPECT_EQ(row.completion.outcome, Outcome::Configured) << row.attempt.serial;
    ASSERT_EQ(notices_.size(), 4u);
    for (size_t i : {0u, 2u}) {
        EXPECT_THAT(notices_[i], HasSubstr("the connection was lost ("));
        EXPECT_THAT(notices_[i], HasSubstr("administrator command"));
        EXPECT_THAT(notices_[i], HasSubstr("connecting again, for up to 30 s"));
        EXPECT_THAT(notices_[i + 1], HasSubstr(": connected again"));
    }
}

// A server still down once the patience has passed: the row is not
// started, and the error says for how long the ledger tried. Once the
// server is back, the next row is written.
TEST_F(LedgerReconnect, AServerStillDownStopsTheLedgerAfterItsPatience)
{
    reconnectWithin(200ms);
    ASSERT_TRUE(sharedCluster().stopServer());
    const auto refused = ledger_->start("bench-1", attempt("SN1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().failure, Failure::Lost);
    EXPECT_THAT(refused.error().message, HasSubstr("could not be made again within 0.2 s"));

    ASSERT_TRUE(sharedCluster().startServer());
    const auto later = ledger_->start("bench-1", attempt("SN2"));
    ASSERT_TRUE(later) << later.error().message;
    const auto held = ledger_->rows({});
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ(held->front().attempt.serial, "SN2");
}

// Once the patience is spent on a server that stays down, the rows behind
// (the readers in hand at a station) are refused at once, not after a
// patience each; the next row once the server is back is written.
TEST_F(LedgerReconnect, ThePatienceIsSpentOncePerOutage)
{
    reconnectWithin(200ms);
    ASSERT_TRUE(sharedCluster().stopServer());
    ASSERT_FALSE(ledger_->start("bench-1", attempt("SN1")));
    const auto behind = ledger_->start("bench-1", attempt("SN2"));
    ASSERT_FALSE(behind);
    EXPECT_EQ(behind.error().failure, Failure::Lost);
    EXPECT_THAT(behind.error().message, HasSubstr("could not be made again within 0.2 s"));
    ASSERT_EQ(notices_.size(), 1u) << "a second wait began";
    EXPECT_THAT(notices_[0], HasSubstr("connecting again, for up to 0.2 s"));

    ASSERT_TRUE(sharedCluster().startServer());
    const auto later = ledger_->start("bench-1", attempt("SN3"));
    ASSERT_TRUE(later) << later.error().message;
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_THAT(notices_[1], HasSubstr(": connected again"));

    // A later outage is waited for again.
    ASSERT_TRUE(sharedCluster().restart());
    ASSERT_FALSE(ledger_->finish(*later, {Outcome::Configured}));
    ASSERT_EQ(notices_.size(), 4u);
    EXPECT_THAT(notices_[2], HasSubstr("connecting again, for up to 0.2 s"));
}

// The connection lost while the COMMIT of started rows was on its way: the
// rows may be in the database already, and are not inserted again (a
// second copy would stay "started"). The server ends the connection at
// the first COMMIT here, from a deferred trigger; a sequence, which no
// rollback takes back, lets the COMMIT after it through.
TEST_F(LedgerReconnect, StartedRowsAreNotInsertedAgainAfterALostCommit)
{
    ASSERT_TRUE(sharedCluster().execute(database_, R"(
        CREATE SEQUENCE commits;
        CREATE FUNCTION end_first_commit() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
            IF nextval('commits') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;
            RETURN NULL;
        END $$;
        CREATE CONSTRAINT TRIGGER end_first_commit AFTER INSERT ON provisioning
            DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION end_first_commit();)"));
    reconnectWithin(30s);
    const auto started = ledger_->start("bench-1", attempt("SN1"));
    ASSERT_FALSE(started) << "the row was inserted again";
    EXPECT_EQ(started.error().failure, Failure::Lost);
    EXPECT_TRUE(notices_.empty());

    // The next row connects again and is written.
    const auto next = ledger_->start("bench-1", attempt("SN2"));
    ASSERT_TRUE(next) << next.error().message;
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_THAT(notices_[1], HasSubstr(": connected again"));
}

// A station's name is held by its connection: connected again, the
// station holds it again, so a second station of the name is still
// refused rather than taking the first one's readers in hand for
// interrupted ones.
TEST_F(LedgerReconnect, TheStationsNameIsHeldAgainOnceConnectedAgain)
{
    reconnectWithin(30s);
    ASSERT_FALSE(ledger_->claimStation("bench-1"));
    ASSERT_TRUE(sharedCluster().restart());
    const auto row = ledger_->start("bench-1", attempt("SN1"));
    ASSERT_TRUE(row) << row.error().message;

    auto second = Ledger::open(locator_, Access::Write);
    ASSERT_TRUE(second) << second.error().message;
    const Status taken = second.value()->claimStation("bench-1");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->failure, Failure::Unusable);
    EXPECT_THAT(taken->message, HasSubstr("station bench-1 is already running on this ledger"));
}

}  // namespace
