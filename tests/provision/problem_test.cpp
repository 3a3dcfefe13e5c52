// What the core's errors are as problems, and the status numbers and words
// reports, ledger rows and the C API carry for each: scripts rely on them.
#include <gtest/gtest.h>

#include <string>

#include "provision/problem.h"

namespace provision {
namespace {

TEST(ProblemTest, EachErrorOfTheCoreIsTheProblemItsStatusSays)
{
    const struct {
        reader::Failure error;
        Problem problem;
    } cases[] = {
        {reader::Failure::NoDeviceList, Problem::NoReader},
        {reader::Failure::NoReader, Problem::NoReader},
        {reader::Failure::NotFound, Problem::NoReader},
        {reader::Failure::Ambiguous, Problem::Ambiguous},
        {reader::Failure::AccessDenied, Problem::NoAccess},
        {reader::Failure::OpenFailed, Problem::NoAccess},
        {reader::Failure::Gone, Problem::TransferFailed},
        {reader::Failure::TransferFailed, Problem::TransferFailed},
        {reader::Failure::NoAnswer, Problem::Refused},
        {reader::Failure::WrongAnswer, Problem::Refused},
        {reader::Failure::Refused, Problem::Refused},
        {reader::Failure::ArgumentOutOfRange, Problem::BadInput},
        {reader::Failure::CodeOutOfRange, Problem::BadInput},
        {reader::Failure::BadArgument, Problem::BadInput},
    };
    for (const auto& c : cases) {
        const Failure failure = failureOf(reader::Error{c.error, 0, "A-1"}, "/dev/hidraw0", "setting the mode");
        EXPECT_EQ(failure.problem, c.problem) << reader::reasonOf(c.error);
        EXPECT_FALSE(failure.message.empty());
    }
}

TEST(ProblemTest, EachProblemHasTheStatusAndWordScriptsRead)
{
    const struct {
        Problem problem;
        int status;
        const char* word;
    } cases[] = {
        {Problem::None, 0, ""},
        {Problem::BadInput, 1, "bad_input"},
        {Problem::NoReader, 2, "no_reader"},
        {Problem::NoAccess, 3, "no_access"},
        {Problem::Refused, 4, "refused"},
        {Problem::TransferFailed, 5, "transfer_failed"},
        {Problem::Ambiguous, 6, "ambiguous"},
        {Problem::Interrupted, 130, "interrupted"},
        {Problem::LedgerLost, 5, "ledger_lost"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusNumber(c.problem), c.status) << c.word;
        EXPECT_EQ(std::string(problemWord(c.problem)), c.word);
    }
}

}  // namespace
}  // namespace provision
