/*
 * Lists SQL Servers from the section headers of a FreeTDS configuration file and lists a server's
 * databases by querying sys.databases over ODBC. EnumerateDatabases calls IsConfiguredServer,
 * which rereads the configuration, so a section name goes into the connection text as a configured
 * name rather than a host. Each list is replaced only on success.
 */
#include "statistics/CSQLInfoEnumerator.h"

#include <soci/soci.h>

#include <fstream>

#include "statistics/CReportingSql.h"
#include "statistics/SociBackends.h"
#include "platform/SystemRoot.h"
#include "util/PasswordValues.h"
#include "util/Text.h"

std::string CSQLInfoEnumerator::DefaultFreeTdsConf()
{
    return platform::UnderRoot("/etc/freetds/freetds.conf").string();
}

bool CSQLInfoEnumerator::EnumerateServers(const std::string& freetdsConf)
{
    std::ifstream file(freetdsConf);
    if (!file) {
        m_strError = "cannot read " + freetdsConf;
        return false;
    }
    std::vector<std::string> servers;
    for (std::string line; std::getline(file, line);) {
        const std::string text = util::Trim(line);
        // Only "[name]" lines count: "  [ sql1 ] " trims to "[ sql1 ]", giving "sql1".
        if (text.size() < 2 || text.front() != '[' || text.back() != ']')
            continue;
        const std::string name = util::Trim(std::string_view(text).substr(1, text.size() - 2));
        // "global" in any case is skipped, and so is an empty "[]".
        if (!name.empty() && !util::EqualsNoCase(name, "global"))
            servers.push_back(name);
    }
    m_arrServers = std::move(servers);
    m_strError.clear();
    return true;
}

bool CSQLInfoEnumerator::IsConfiguredServer(const std::string& server, const std::string& freetdsConf)
{
    // A separate instance keeps this static check from touching any caller's lists; an unreadable
    // file means not configured.
    CSQLInfoEnumerator configured;
    if (!configured.EnumerateServers(freetdsConf))
        return false;
    for (const std::string& name : configured.m_arrServers)
        if (util::EqualsNoCase(name, server))
            return true;
    return false;
}

bool CSQLInfoEnumerator::EnumerateDatabases(const std::string& server, const std::string& user,
                                            const std::string& password, int windowsAuth)
{
    // Any missing credential means integrated login: a user with an empty password gets Kerberos.
    const bool integrated = windowsAuth != 0 || user.empty() || password.empty();
    try {
        soci::session session(*factory_odbc(),
                              CReportingSql::OdbcConnection(server, "master", user, password, integrated,
                                                            IsConfiguredServer(server)));
        std::vector<std::string> databases;
        const soci::rowset<std::string> names = (session.prepare << "SELECT name FROM sys.databases ORDER BY name");
        for (const std::string& name : names)
            databases.push_back(name);
        m_arrDatabases = std::move(databases);
        m_strError.clear();
        return true;
    } catch (const std::exception& error) {
        // The back end's error text may echo the connection text, password included.
        m_strError = util::MaskPasswordValues(error.what());
        return false;
    }
}
