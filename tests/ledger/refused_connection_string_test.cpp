// Connection strings libpq reads otherwise than the ledger did: one it
// refuses (an unknown option, a quote left open) was taken as a file name,
// named whole in the message, password and all, and made as a ledger file
// when writing; an escaped line break ended the mask.
#include <gtest/gtest.h>

#include <filesystem>

#include "connection_text.h"
#include "ledger.h"

namespace {

TEST(RefusedConnectionString, IsRefusedWithLibpqsReasonAndNoPasswordAndMakesNoFile)
{
    const struct {
        const char* locator;
        const char* message;
    } rows[] = {
        {"host=db password=s3cret colour=red",
         "host=db password=*** colour=red: not a connection string libpq takes: invalid connection option "
         "\"colour\""},
        {"host='db password=s3cret",
         "host='db password=***: not a connection string libpq takes: unterminated quoted string in "
         "connection info string"},
    };
    for (const auto& row : rows)
        for (const ledger::Access access : {ledger::Access::Read, ledger::Access::Write}) {
            const auto opened = ledger::Ledger::open(row.locator, access);
            ASSERT_FALSE(opened) << row.locator;
            EXPECT_EQ(opened.error().message, row.message);
            EXPECT_FALSE(std::filesystem::exists(row.locator)) << "a ledger file was made";
        }
}

// A backslash escapes a line break in a value as any other byte: the mask
// ended there, and the rest of the password showed.
TEST(RefusedConnectionString, AnEscapedLineBreakInAPasswordIsMaskedToo)
{
    EXPECT_EQ(ledger::masked("host=db password=a\\\rb=c\\\nd dbname=ledger"), "host=db password=*** dbname=ledger");
    EXPECT_EQ(ledger::masked("host=db password='a\\\nb' dbname=ledger"), "host=db password=*** dbname=ledger");
}

}  // namespace
