/*
 * Builds a private MariaDB instance: mariadb-install-db fills a data folder, Start runs mariadbd
 * on a free port and waits until that process itself listens, and the constructor then creates the
 * database and the test user. Execute runs all other SQL through the mariadb client as root over
 * the socket, so it does not depend on the TCP port. Stop and Start can cycle the server on the
 * same data folder and port.
 */
#include "peers/MariaDbServer.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "peers/RunCommand.h"

namespace testsupport {
namespace {

// A SQL string literal for the server's default mode (backslash escapes on).
std::string SqlLiteral(const std::string& text)
{
    // Each quote or backslash gets a backslash before it, so a'b becomes 'a\'b'.
    std::string literal = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            literal += '\\';
        literal += c;
    }
    return literal + "'";
}

}  // namespace

MariaDbServer::MariaDbServer()
{
    const std::string folder = m_folder.Path().string();
    // Its own temporary folder: the bootstrap's temporary tables in a shared /tmp can be taken away
    // by whatever else cleans it while other tests run.
    RunCommand({"mariadb-install-db", "--no-defaults", "--datadir=" + folder + "/data", "--user=root",
                "--auth-root-authentication-method=socket", "--skip-test-db", "--tmpdir=" + folder});
    // Each attempt takes a new port. Start throws when mariadbd does not listen, and
    // StartOnFreePorts then tries again, three times by default.
    StartOnFreePorts([this] {
        m_port = FreeTcpPort();
        Start();
    });
    ResetDatabase();
    // The user is granted from any host ('%'), so clients can log in over TCP with the password.
    // The user name and password go through SqlLiteral, while the database name is used bare.
    Execute("CREATE USER " + SqlLiteral(m_user) + "@'%' IDENTIFIED BY " + SqlLiteral(m_password) + "; GRANT ALL ON " +
            m_database + ".* TO " + SqlLiteral(m_user) + "@'%';");
}

void MariaDbServer::Start()
{
    m_process.reset();  // a server of a failed start, stopped before another uses its data
    const std::string folder = m_folder.Path().string();
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{"mariadbd", "--no-defaults", "--datadir=" + folder + "/data", "--socket=" + Socket(),
                                 "--port=" + std::to_string(m_port), "--bind-address=127.0.0.1", "--user=root",
                                 "--pid-file=" + folder + "/mariadbd.pid", "--log-error=" + folder + "/error.log",
                                 "--tmpdir=" + folder,
                                 "--skip-log-bin", "--innodb-buffer-pool-size=16M"},
        folder + "/stdout.log");
    // Passing the process means only a socket of mariadbd's own group counts, and the wait ends
    // early if mariadbd exits. The error log goes into the message.
    if (!WaitForPort(m_port, kGenerousWait, m_process.get()))
        throw std::runtime_error("mariadbd did not listen on port " + std::to_string(m_port) + ": " + LogText());
}

MariaDbServer::~MariaDbServer() { Stop(); }

MariaDbServer& MariaDbServer::Shared()
{
    // Built on the first call and destroyed at program exit, where the destructor stops the
    // server.
    static MariaDbServer server;
    return server;
}

std::string MariaDbServer::Socket() const { return m_folder.Path().string() + "/mariadb.sock"; }

std::string MariaDbServer::Execute(const std::string& sql) const
{
    return RunCommand({"mariadb", "--no-defaults", "--socket=" + Socket(), "--user=root", "--batch",
                       "--skip-column-names", "--execute=" + sql});
}

void MariaDbServer::ResetDatabase() const
{
    Execute("DROP DATABASE IF EXISTS " + m_database + "; CREATE DATABASE " + m_database +
            " DEFAULT CHARACTER SET utf8mb4;");
}

void MariaDbServer::Stop()
{
    if (m_process)
        m_process->Stop();
}

std::string MariaDbServer::LogText() const
{
    std::ifstream log(m_folder.Path() / "error.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

}  // namespace testsupport
