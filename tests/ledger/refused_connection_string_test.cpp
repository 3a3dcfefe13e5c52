// A connection string libpq refuses (an unknown option, a quote left open)
// is taken as a file name, and the message that no ledger is there named it
// whole, password and all.
#include <gtest/gtest.h>

#include "ledger.h"

namespace {

TEST(RefusedConnectionString, TakenAsAFileItsMessageShowsNoPassword)
{
    const struct {
        const char* locator;
        const char* message;
    } rows[] = {
        {"host=db password=s3cret colour=red", "host=db password=*** colour=red: no ledger there"},
        {"host='db password=s3cret", "host='db password=***: no ledger there"},
    };
    for (const auto& row : rows) {
        const auto opened = ledger::Ledger::open(row.locator, ledger::Access::Read);
        ASSERT_FALSE(opened) << row.locator;
        EXPECT_EQ(opened.error().message, row.message);
    }
}

}  // namespace
