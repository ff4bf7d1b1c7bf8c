// CSQLInfoEnumerator: the SQL Servers the console's database page offers and the databases of
// the server the user picked. Servers are the ones named in the FreeTDS configuration; the
// databases come from the server itself over ODBC/FreeTDS. Holds no connection between calls.
// UI thread only. A failed call returns false, keeps the earlier list and says why in
// m_strError (never with the password); it throws nothing.
#pragma once

#include <string>
#include <vector>

class CSQLInfoEnumerator {
public:
    virtual ~CSQLInfoEnumerator() = default;

    // The section names of the FreeTDS configuration file except "global".
    bool EnumerateServers(const std::string& freetdsConf = DefaultFreeTdsConf());
    // The databases of `server`; Windows login (or no user or password) asks for Kerberos.
    bool EnumerateDatabases(const std::string& server, const std::string& user, const std::string& password,
                            int windowsAuth);

    // "<root>/etc/freetds/freetds.conf".
    static std::string DefaultFreeTdsConf();
    // True when `server` is one of the names EnumerateServers offers (FreeTDS then reads host,
    // port and version from that section instead of taking the name as a host).
    static bool IsConfiguredServer(const std::string& server, const std::string& freetdsConf = DefaultFreeTdsConf());

    std::vector<std::string> m_arrServers;
    std::vector<std::string> m_arrDatabases;
    std::string m_strError;
};
