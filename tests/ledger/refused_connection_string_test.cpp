// Connection strings libpq reads otherwise than the ledger did: one it
// refuses (an unknown option, a quote left open) was taken as a file name,
// named whole in the message, password and all, and made as a ledger file
// when writing; an escaped line break ended the mask.
#include <gtest/gtest.h>

#include <stdlib.h>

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
        // Shown up to the password: where libpq would take the rest for one is
        // not known, and so its reason quotes nothing after it.
        {"host=db password=s3cret colour=red",
         "host=db password=***: not a connection string libpq takes: invalid connection option \"***\""},
        {"host='db password=s3cret",
         "host='db password=***: not a connection string libpq takes: unterminated quoted string in "
         "connection info string"},
        // libpq takes the next word for an empty value: the pair for host,
        // and the rest of the password for a keyword.
        {"host= password='s3 cret' dbname=x",
         "host= password=***: not a connection string libpq takes: missing \"***\" in connection info string"},
        // A piece libpq quotes may hold quote marks itself.
        {"password= password='a \"b' c=d",
         "password= ***: not a connection string libpq takes: missing \"***\" in connection info string"},
        // libpq's quote marks stay when a password is one: masked with
        // it, they no longer marked the piece, which showed.
        {"password=\" host= password='s3 cret'",
         "password=***: not a connection string libpq takes: missing \"***\" in connection info string"},
    };
    // In a folder of its own, where a file the locator named would be made.
    const std::filesystem::path before = std::filesystem::current_path();
    char folder[] = "/tmp/refused-connection-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    std::filesystem::current_path(folder);
    for (const auto& row : rows)
        for (const ledger::Access access : {ledger::Access::Read, ledger::Access::Write}) {
            const auto opened = ledger::Ledger::open(row.locator, access);
            EXPECT_FALSE(opened) << row.locator;
            if (!opened) {
                EXPECT_EQ(opened.error().message, row.message);
            }
            EXPECT_FALSE(std::filesystem::exists(row.locator)) << "a ledger file was made";
        }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

// A backslash escapes a line break in a value as any other byte: the mask
// ended there, and the rest of the password showed.
TEST(RefusedConnectionString, AnEscapedLineBreakInAPasswordIsMaskedToo)
{
    EXPECT_EQ(ledger::masked("host=db password=a\\\rb=c\\\nd dbname=ledger"), "host=db password=*** dbname=ledger");
    EXPECT_EQ(ledger::masked("host=db password='a\\\nb' dbname=ledger"), "host=db password=*** dbname=ledger");
}

// libpq takes a URI followed by " password=..." for a host with blanks in
// it, which its messages name: the pair is masked as in keyword=value form,
// to white space ('&' is no end in that form).
TEST(RefusedConnectionString, APasswordPairAfterAUriIsMaskedToo)
{
    EXPECT_EQ(ledger::masked("postgresql://db/ledger password=s3cret"), "postgresql://db/ledger password=***");
    // libpq reads no pair in a URI: what follows such a "password=" may
    // reach a message anywhere, so all of it is masked.
    EXPECT_EQ(ledger::masked("postgresql://db/ledger?password=a password=b&c sslmode=require"),
              "postgresql://db/ledger?password=***");
    EXPECT_EQ(ledger::masked("postgres:// password=\\ x\\ y?z"), "postgres:// password=***");
    EXPECT_EQ(ledger::masked("postgresql:// password=' x' y"), "postgresql:// password=***");
    EXPECT_EQ(ledger::withoutPassword("could not translate host name \"db password=s3cret\"",
                                      "postgresql://db password=s3cret"),
              "could not translate host name \"db password=***\"");
}

// libpq sends the last of several passwords; one masked before it cut it
// where they overlap, and the rest of it stayed.
TEST(RefusedConnectionString, PasswordsThatOverlapInAMessageAreMaskedWhole)
{
    EXPECT_EQ(ledger::withoutPassword("FATAL: 'pass' for s", "host=db password=s password=pass"),
              "FATAL: '***' for ***");
    EXPECT_EQ(ledger::withoutPassword("FATAL: abc", "host=db password=ab password=bc"), "FATAL: ***");
}

// libpq keeps the quote marks of a bare value ("password=it's"); only a
// value in quotes loses them. A message holding the password libpq sends
// kept it.
TEST(RefusedConnectionString, APasswordIsMaskedAsLibpqTakesItsQuotes)
{
    EXPECT_EQ(ledger::withoutPassword("FATAL: it's, 'q' a", "host=db password=it\\'s"), "FATAL: ***, 'q' a");
    EXPECT_EQ(ledger::withoutPassword("FATAL: a b's c", "host=db password='a b\\'s c'"), "FATAL: ***");
    // A bare value's quote mark ends nothing: libpq takes "it's x" here.
    EXPECT_EQ(ledger::withoutPassword("FATAL: it's x", "host=db password=it's\\ x"), "FATAL: ***");
}

// libpq's parameters begin at the first '?' past the user information: a
// "&password=" before it is part of the host, and the mask ran on over the
// parameter behind it.
TEST(RefusedConnectionString, AUriParameterIsAPasswordOnlyAfterTheQuestionMark)
{
    EXPECT_EQ(ledger::masked("postgresql://db&password=x/ledger?password=s3cret&sslmode=require"),
              "postgresql://db&password=x/ledger?password=***&sslmode=require");
    EXPECT_EQ(ledger::withoutPassword("FATAL: s3cret", "postgresql://db&password=x?password=s3cret"), "FATAL: ***");
}

// libpq reads a keyword right after a closing quote, without white space
// between: the pair there went unmasked.
TEST(RefusedConnectionString, APairRightAfterAQuotedValueIsMaskedToo)
{
    EXPECT_EQ(ledger::masked("host='db'password=s3cret dbname=ledger"), "host='db'password=*** dbname=ledger");
}

// libpq gives an empty value the next word, over an escaped blank too, and
// quotes it when it is wrong ("invalid sslmode value"): a "password=" read
// quoted ended at the quote of the one after, whose password then showed.
TEST(RefusedConnectionString, APasswordPairInsideAnotherIsMaskedToo)
{
    const std::string locator = "host=db sslmode= password='a\\ password='s3cret'";
    EXPECT_EQ(ledger::masked(locator), "host=db sslmode= password=***");
    const auto opened = ledger::Ledger::open(locator, ledger::Access::Read);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message,
              "host=db sslmode= password=***: cannot connect: invalid sslmode value: \"password='***\"");
}

// A password of a million bytes: masked by regular expressions, it
// overflowed the stack.
TEST(RefusedConnectionString, ALongPasswordIsMaskedWhole)
{
    const std::string password(1000000, 'a');
    EXPECT_EQ(ledger::masked("host=db password=" + password), "host=db password=***");
    EXPECT_EQ(ledger::masked("postgresql://db/ledger?password=" + password), "postgresql://db/ledger?password=***");
}

}  // namespace
