// CDatabasePage: the model of the database page: the statistics database's settings as grid
// rows (DatabaseRows), the server and database options the SQL Server lookups give, the commit
// that hands the settings to the statistics database at once, and the connection test with its
// report in the admin log and the tasks pane. The types are those the statistics database
// knows: "Access" (the embedded SQLite file), "SQL" (SQL Server through FreeTDS) and "MySQL"
// (MariaDB/MySQL). The test builds its connection the way the statistics database does
// (its quoting), touches no table, and no report line or status text holds a connection text
// or the password. Main (UI) thread only; the lookups and the test block for the back end's
// time-out.
#pragma once

#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "statistics/CSQLInfoEnumerator.h"

class CLogging;
class CReporting;

namespace console {

class StatusPane;

struct DatabaseRows {
    bool use = false;
    std::string type;        // one of TypeTexts(), or "" for a stored type that has none
    std::string path;
    std::string server;
    std::string database;
    std::string authMethod;  // one of AuthTexts()
    std::string user;
    std::string password;
};

// What the page reaches of the application besides the configuration.
struct DatabasePageServices {
    CReporting& reporting;
    StatusPane& statusPane;
    const CLogging* log = nullptr;
    std::string dataFolder;  // ends with '/': relative SQLite files lie there
};

class CDatabasePage : public CFormViewEx {
public:
    // Row names, as OnPropertyChanged hears them.
    static constexpr const char* kUse = "UseDatabase";
    static constexpr const char* kType = "DatabaseType";
    static constexpr const char* kServer = "ServerName";
    static constexpr const char* kDatabase = "DatabaseName";
    static constexpr const char* kUser = "User";
    static constexpr const char* kPassword = "Password";

    CDatabasePage(CMasterConfig& config, DatabasePageServices services);

    DatabaseRows& Rows() { return m_rows; }
    const std::vector<std::string>& ServerOptions() const { return m_enumerator.m_arrServers; }
    const std::vector<std::string>& DatabaseOptions() const { return m_enumerator.m_arrDatabases; }

    void CommitSettings() override;
    void OnPropertyChanged(const std::string& property) override;

    // Tests a connection with the rows as they stand; 1 when it succeeded.
    int OnConnectionTest();
    // 1 when a connection could be opened with these values, else 0; the report goes to the
    // admin log and the tasks pane. `database`: the SQLite file for "Access", else the name.
    int CheckDB(bool windowsLogin, int type, const std::string& server, const std::string& database,
                const std::string& user, const std::string& password);
    const std::string& LastReport() const { return m_strReport; }

    static std::vector<std::string> TypeTexts();
    static std::vector<std::string> AuthTexts();

protected:
    void Fill() override;

private:
    bool RowsShowSqlServer() const;
    bool RowsUseWindowsLogin() const;
    void Report(const std::string& text);
    void Log(const std::string& text) const;

    DatabasePageServices m_services;
    DatabaseRows m_rows;
    CSQLInfoEnumerator m_enumerator;
    std::string m_strReport;
};

}  // namespace console
