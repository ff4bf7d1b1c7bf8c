// A MariaDB server for the tests: a fresh data folder made by mariadb-install-db in its own
// temporary folder, mariadbd on 127.0.0.1 with a free port and a socket in that folder, one
// database and one user with a password made for the tests. Runs as root (the tests do), so
// root logs in over the socket with the unix-socket login. Stopped when the object dies.
// A test that cannot start it fails (the constructor throws std::runtime_error).
#pragma once

#include <memory>
#include <string>

#include "peers/PeerProcess.h"
#include "testsupport/TempDir.h"

namespace testsupport {

class MariaDbServer {
public:
    MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;
    ~MariaDbServer();

    // One server per test binary, started on first use.
    static MariaDbServer& Shared();

    int Port() const { return m_port; }
    std::string Socket() const;
    const std::string& Database() const { return m_database; }
    const std::string& User() const { return m_user; }
    // Holds a quote and a backslash, so connection texts must quote it.
    const std::string& Password() const { return m_password; }

    // Runs SQL as root over the socket; returns the tab-separated output.
    std::string Execute(const std::string& sql) const;
    // Drops and re-creates the test database.
    void ResetDatabase() const;
    // Stops the server (tests of a server that went away); Start brings it back with its data.
    void Stop();
    void Start();
    std::string LogText() const;

private:
    TempDir m_folder;
    int m_port = 0;
    std::string m_database = "sorvane_stats";
    std::string m_user = "sorvane";
    std::string m_password = "p'w\\x;y z";
    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace testsupport
