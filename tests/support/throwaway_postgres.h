// A PostgreSQL cluster of the tests' own: initdb and pg_ctl of Debian's
// postgresql package, on a Unix socket in a temporary folder, run as an
// unprivileged user when the tests run as root (postgres refuses root),
// stopped and removed when the object goes.
#pragma once

#include <string>

namespace testing_support {

class ThrowawayPostgres {
public:
    // Whether a commit waits for the disk, as on a real server; the tests'
    // cluster need not, a benchmark's should.
    enum class Commits { Unsynced, Synced };

    // Starts the cluster; on failure started() is false and why() says why.
    explicit ThrowawayPostgres(Commits commits = Commits::Unsynced);
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    bool started() const { return started_; }
    const std::string& why() const { return why_; }

    // The name of a new empty database.
    std::string newDatabase();
    // Runs SQL as the superuser in the database; false on failure.
    bool execute(const std::string& database, const std::string& sql);
    // The connection string for database as role; the superuser is trusted
    // on the socket, other roles give a password.
    std::string locator(const std::string& database, const std::string& role = kSuperuser) const;
    const std::string& socketFolder() const { return folder_; }

    // Stops the server as an administrator does (every connection ended,
    // "terminating connection due to administrator command"), starts it
    // again, or both; false on failure.
    bool stopServer();
    bool startServer();
    bool restart();

    static constexpr const char* kSuperuser = "ledger";

private:
    bool run(const std::string& command);

    std::string bin_;
    std::string folder_;
    std::string serverOptions_;  // the server's -o options
    std::string asUser_;  // "runuser -u nobody -- " when root
    bool started_ = false;
    std::string why_;
    int databases_ = 0;
};

}  // namespace testing_support
