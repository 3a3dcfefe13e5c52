// The two engines a ledger lives in, for tests that hold the same
// behaviour on both: a fresh ledger per call, SQLite in a temporary folder,
// PostgreSQL in a database of the tests' own cluster.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "throwaway_postgres.h"

namespace testing_support {

// One cluster for the whole test program: starting one takes a second.
inline ThrowawayPostgres& sharedCluster()
{
    static ThrowawayPostgres cluster;
    return cluster;
}

enum class Engine { Sqlite, Postgres };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

// A temporary folder removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char name[] = "/tmp/ledger-test-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Hands out fresh ledgers of one engine; skips the test when PostgreSQL
// cannot be started here.
class EngineFixture : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Postgres && !sharedCluster().started())
            GTEST_SKIP() << "PostgreSQL: " << sharedCluster().why();
    }

    std::string newLocator()
    {
        if (GetParam() == Engine::Postgres) return sharedCluster().locator(sharedCluster().newDatabase());
        return folder_.path() + "/ledger" + std::to_string(++files_) + ".sqlite";
    }

    TemporaryFolder folder_;
    int files_ = 0;
};

// The tests' clock: only moves when told.
struct FakeClock {
    std::chrono::system_clock::time_point now{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                                              std::chrono::hours{8}};
    auto function()
    {
        return [this] { return now; };
    }
};

}  // namespace testing_support
