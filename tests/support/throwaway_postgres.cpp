/*
 * Runs a private PostgreSQL server by shell commands and reaches it through libpq on a Unix
 * socket. The constructor finds the programs, makes the folder, runs initdb, writes the access
 * rules and starts the server, and the first step that fails leaves its reason in why_ and ends
 * the setup. The folder, server options and user prefix it stores are what later stops, restarts
 * and connection strings are built from.
 */
#include "throwaway_postgres.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testing_support {

namespace {

// Debian installs each major version's server programs under its own folder.
std::string serverPrograms()
{
    std::string newest;
    std::error_code error;
    // With the error code a missing folder gives an empty range instead of an exception, so the
    // result is "" and the constructor reports it.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
            std::filesystem::exists(entry.path() / "bin" / "pg_ctl"))
            if (newest.empty() || entry.path().string() > newest) newest = entry.path().string();
    return newest.empty() ? "" : newest + "/bin/";
}

}  // namespace

ThrowawayPostgres::ThrowawayPostgres(Commits commits)
{
    bin_ = serverPrograms();
    if (bin_.empty()) {
        why_ = "no PostgreSQL server programs under /usr/lib/postgresql/*/bin (install postgresql)";
        return;
    }
    char folder[] = "/tmp/ledger-postgres-XXXXXX";
    if (!mkdtemp(folder)) {
        why_ = "no temporary folder";
        return;
    }
    folder_ = folder;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        // mkdtemp makes the folder for its owner alone, so without the chown the server's user
        // could not write there.
        if (!nobody || chown(folder, nobody->pw_uid, nobody->pw_gid) != 0) {
            why_ = "cannot hand the cluster's folder to the user nobody";
            return;
        }
        asUser_ = "runuser -u nobody -- ";
    }
    const std::string data = folder_ + "/data";
    if (!run(bin_ + "initdb -D " + data + " -U " + kSuperuser + " -A trust --no-sync -E UTF8 >" + folder_ +
             "/initdb.log 2>&1")) {
        why_ = "initdb failed; see " + folder_ + "/initdb.log";
        return;
    }
    // The superuser is trusted on the socket; every other role gives a password.
    std::ofstream(data + "/pg_hba.conf") << "local all " << kSuperuser << " trust\n"
                                         << "local all all scram-sha-256\n";
    // Kept in a member because a restart must pass the same options again. The empty
    // listen_addresses turns TCP off and leaves the socket in folder_.
    serverOptions_ = "-k " + folder_ + " -c listen_addresses=''" +
                     (commits == Commits::Unsynced ? " -c fsync=off -c full_page_writes=off" : "");
    if (!startServer()) {
        why_ = "pg_ctl start failed; see " + folder_ + "/server.log";
        return;
    }
    started_ = true;
}

ThrowawayPostgres::~ThrowawayPostgres()
{
    if (started_) run(bin_ + "pg_ctl -D " + folder_ + "/data -m immediate -w stop >/dev/null 2>&1");
    // After a failed start the folder stays, since why_ may point to a log inside it.
    if (!folder_.empty() && started_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool ThrowawayPostgres::startServer()
{
    // With -w pg_ctl returns once the server is up or has failed, so true means it can be
    // connected to.
    return run(bin_ + "pg_ctl -D " + folder_ + "/data -w -l " + folder_ + "/server.log -o \"" + serverOptions_ +
               "\" start >/dev/null 2>&1");
}

bool ThrowawayPostgres::stopServer()
{
    return run(bin_ + "pg_ctl -D " + folder_ + "/data -m fast -w stop >/dev/null 2>&1");
}

bool ThrowawayPostgres::restart() { return stopServer() && startServer(); }

bool ThrowawayPostgres::run(const std::string& command) { return std::system((asUser_ + command).c_str()) == 0; }

std::string ThrowawayPostgres::locator(const std::string& database, const std::string& role) const
{
    return "postgresql:///" + database + "?host=" + folder_ + "&user=" + role;
}

bool ThrowawayPostgres::execute(const std::string& database, const std::string& sql)
{
    PGconn* connection = PQconnectdb(locator(database).c_str());
    bool done = PQstatus(connection) == CONNECTION_OK;
    if (done) {
        PGresult* result = PQexec(connection, sql.c_str());
        done = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
    }
    // libpq wants PQfinish even for a connection that failed.
    PQfinish(connection);
    return done;
}

std::string ThrowawayPostgres::newDatabase()
{
    const std::string name = "ledger" + std::to_string(++databases_);
    // CREATE DATABASE has to be sent from an existing database, and initdb makes "postgres".
    execute("postgres", "CREATE DATABASE " + name);
    return name;
}

}  // namespace testing_support
