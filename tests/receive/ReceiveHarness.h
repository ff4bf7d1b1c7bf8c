// What the receive tests and the kill driver share: one configuration with one mailbox account
// in a data folder, the statistics database as a SQLite file there when asked, a log writer
// into its "Logs" folder, and readers of what a run left behind (spool files, log lines).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/CMasterConfig.h"
#include "engine/EngineContext.h"
#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "receive/ReceiveMailsOfAccount.h"
#include "statistics/CReporting.h"
#include "testsupport/FileText.h"

struct MailboxAddress {
    int servertype = ServerTypePop3;
    int port = 0;
    std::string user;
    std::string password;
};

class ReceiveHarness {
public:
    ReceiveHarness(std::string dataFolder, const MailboxAddress& mailbox,
                   const platform::IClock& clock = platform::DefaultClock(), const std::string& accountName = "sales")
        : m_dataFolder(std::move(dataFolder)), m_clock(clock), m_log(clock)
    {
        m_log.Configure({m_dataFolder, 1, 4, "10.0.0.1100", "test"});
        m_log.SetFailureSink([failures = m_failures](std::string_view text) { failures->emplace_back(text); });
        m_config.m_strDataFolder = m_dataFolder;
        m_account = m_config.AddAccount(accountName).Value();
        m_account->m_POPHOST = "127.0.0.1";
        m_account->port = mailbox.port;
        m_account->m_UID = mailbox.user;
        m_account->m_PWD = mailbox.password;
        m_account->servertype = mailbox.servertype;
        m_account->timeout = 10;
        m_reporting.SetEnvironment({&m_log, &m_clock, "10.0.0.1100", m_dataFolder, 1});
    }

    // The statistics database as "stats.db" in the data folder.
    void UseDatabase()
    {
        m_config.UseDatabase = 1;
        m_reporting.Init(DatabaseAccess, 0, 1, "stats.db", "", "", "", "");
        m_reporting.m_bEnabled = 1;
    }

    // A warning server: the SMTP sink on `port`, its postmaster the warnings' recipient.
    void AddWarningServer(int port)
    {
        m_config.m_smtpServers.emplace_back("sink", "127.0.0.1", port, "postmaster@example.test", SmtpAuthNone, "",
                                            "", 0, 1, 1, 1, 1, 1, 1);
        m_account->m_nSmtpServer = 0;
    }

    // The spool's writes, flushes and renames go through `io` from the next run on.
    void SetFileIo(const platform::IFileIo& io) { m_io = &io; }

    void Run(ReceiveFigures* figures = nullptr)
    {
        EngineContext context{m_config, m_reporting, m_log, m_clock, m_dataFolder, m_dataFolder, "testhost",
                              "Sorvane", *m_io};
        ReceiveMailsOfAccount(*m_account, context, figures);
    }

    CAccounts& Account() { return *m_account; }
    CMasterConfig& Config() { return m_config; }
    CReporting& Reporting() { return m_reporting; }
    const CLogging& Log() const { return m_log; }
    void SetFailureSink(CLogging::FailureSink sink) { m_log.SetFailureSink(std::move(sink)); }
    std::string SpoolFolder() const { return m_account->datadir + "/"; }

    // Name -> bytes of every file in the spool folder whose name ends with `extension`.
    std::map<std::string, std::string> SpoolFiles(const std::string& extension = ".mail") const
    {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_account->datadir, error)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.size() < extension.size() ||
                name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
                continue;
            files[name] = testsupport::ReadFileText(entry.path());
        }
        return files;
    }

    // Every file name in the spool folder (temporary files included).
    std::vector<std::string> SpoolNames() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_account->datadir, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The lines a run wrote for the admin (standard error in a batch run), in order.
    const std::vector<std::string>& Failures() const { return *m_failures; }

    std::string LogText(int kind) const { return testsupport::ReadFileText(m_log.TodaysLogFilePath(kind)); }
    std::string TransferLogText() const { return testsupport::ReadFileText(m_log.TodaysTransferLogPath()); }

private:
    std::string m_dataFolder;
    const platform::IClock& m_clock;
    CLogging m_log;
    CMasterConfig m_config;
    CReporting m_reporting;
    CAccounts* m_account = nullptr;
    const platform::IFileIo* m_io = &platform::SystemFileIo();
    std::shared_ptr<std::vector<std::string>> m_failures = std::make_shared<std::vector<std::string>>();
};
