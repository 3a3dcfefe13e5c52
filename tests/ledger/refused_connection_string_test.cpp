// Connection strings libpq reads otherwise than the mask did: one it refuses
// (an unknown option, a quote left open) is taken as a file name, whose message
// named it whole, password and all; an escaped line break ended the mask.
#include <gtest/gtest.h>

#include "connection_text.h"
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

// A backslash escapes a line break in a value as any other byte: the mask
// ended there, and the rest of the password showed.
TEST(RefusedConnectionString, AnEscapedLineBreakInAPasswordIsMaskedToo)
{
    EXPECT_EQ(ledger::masked("host=db password=a\\\rb=c\\\nd dbname=ledger"), "host=db password=*** dbname=ledger");
    EXPECT_EQ(ledger::masked("host=db password='a\\\nb' dbname=ledger"), "host=db password=*** dbname=ledger");
}
