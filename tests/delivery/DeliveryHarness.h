// What the delivery tests, the kill driver and the benchmark share: a data folder with one
// account whose spool folder is filled by the test, SMTP servers pointing at local sinks, the
// statistics database as a SQLite file when asked, a log writer into the "Logs" folder, and
// readers of what a run left behind (files, log texts, and the failures a batch run would show
// on standard error with exit code 7).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/CMasterConfig.h"
#include "delivery/SendAllMails.h"
#include "engine/EngineContext.h"
#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "statistics/CReporting.h"
#include "testsupport/FileText.h"

class DeliveryHarness {
public:
    explicit DeliveryHarness(std::string dataFolder, const platform::IClock& clock = platform::DefaultClock())
        : m_dataFolder(std::move(dataFolder)), m_clock(clock), m_log(clock)
    {
        m_log.Configure({m_dataFolder, 1, 4, "10.0.0.1100", "test"});
        m_config.m_strDataFolder = m_dataFolder;
        m_config.SetDefaultPreparsedHeaders();
        m_reporting.SetEnvironment({&m_log, &m_clock, "10.0.0.1100", m_dataFolder, 1});
        m_account = AddAccount("sales", 0);
        m_log.SetFailureSink([this](std::string_view text) { m_failures.emplace_back(text); });
    }

    // A single-recipient account delivering to "dest" through server `server`.
    CAccounts* AddAccount(const std::string& name, int server)
    {
        CAccounts* account = m_config.AddAccount(name).Value();
        account->m_bDomainAccount = 0;
        account->dest = "inbox@example.test";
        account->SplitDestinations();
        account->m_POPHOST = "pop.example.test";
        account->m_nSmtpServer = server;
        std::filesystem::create_directories(account->datadir);
        return account;
    }

    // An SMTP server on 127.0.0.1:`port`; its postmaster gets the warnings.
    void AddServer(int port, const std::string& postmaster = "postmaster@example.test")
    {
        m_config.m_smtpServers.emplace_back("sink" + std::to_string(m_config.m_smtpServers.size()), "127.0.0.1", port,
                                            postmaster, SmtpAuthNone, "", "", 0, 1, 1, 1, 1, 1, 0);
        m_config.m_smtpServers.back().Timeout = 10;
    }

    // The statistics database as "stats.db" in the data folder.
    void UseDatabase()
    {
        m_config.UseDatabase = 1;
        m_reporting.Init(DatabaseAccess, 0, 1, "stats.db", "", "", "", "");
        m_reporting.m_bEnabled = 1;
        m_db = m_reporting.OpenDBConnection();
    }

    // Writes a spooled mail "<id>.mail" of `account` (the first one when null); with the
    // database in use it gets its row with status 0, as the receive run leaves it.
    std::string Spool(const std::string& id, const std::string& bytes, CAccounts* account = nullptr)
    {
        account = account ? account : m_account;
        const std::string path = account->datadir + "/" + id + ".mail";
        std::ofstream(path, std::ios::binary) << bytes;
        if (m_reporting.m_bEnabled != 0) {
            _ReportMail row;
            row.File = id;
            row.Account = account->m_strName;
            row.MailStatus = MailStatusPulled;
            static_cast<void>(m_reporting.WriteMailIDToDB(m_db, row));
        }
        return path;
    }

    // The spool's writes, flushes and renames go through `io` from the next run on.
    void SetFileIo(const platform::IFileIo& io) { m_io = &io; }

    // A delivery run, ended as the program ends its runs: a stopped server no line named yet is
    // named now.
    void Run()
    {
        EngineContext context = Context();
        sendallmails(context);
        for (const std::string& stop : context.smtpStops->TakeUntold())
            m_log.ReportFailure(stop);
    }

    // One queued mail of the account, as the console delivers it.
    QueuedMailOutcome DeliverOne(const std::string& id)
    {
        EngineContext context = Context();
        return DeliverQueuedMail(context, *m_account, Folder() + "/" + id + ".mail");
    }

    CAccounts& Account() { return *m_account; }
    CMasterConfig& Config() { return m_config; }
    CReporting& Reporting() { return m_reporting; }
    const CLogging& Log() const { return m_log; }
    void SetFailureSink(CLogging::FailureSink sink) { m_log.SetFailureSink(std::move(sink)); }
    std::string Folder(const CAccounts* account = nullptr) const { return (account ? account : m_account)->datadir; }

    // Every file name below the account's spool folder ("BadEmails/x.mail" for the sub-folder).
    std::vector<std::string> Names(const CAccounts* account = nullptr) const
    {
        std::vector<std::string> names;
        const std::filesystem::path folder = Folder(account);
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
            if (!entry.is_directory())
                names.push_back(std::filesystem::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The failures the runs reported so far, oldest first.
    const std::vector<std::string>& Failures() const { return m_failures; }

    std::string LogText() const { return testsupport::ReadFileText(m_log.TodaysLogFilePath(LogKindSend)); }
    std::string TransferLogText() const { return testsupport::ReadFileText(m_log.TodaysTransferLogPath()); }

private:
    EngineContext Context()
    {
        return {m_config, m_reporting, m_log, m_clock, m_dataFolder, m_dataFolder, "testhost", "Sorvane", *m_io};
    }

    std::string m_dataFolder;
    const platform::IClock& m_clock;
    CLogging m_log;
    CMasterConfig m_config;
    CReporting m_reporting;
    DbConnection m_db;
    CAccounts* m_account = nullptr;
    const platform::IFileIo* m_io = &platform::SystemFileIo();
    std::vector<std::string> m_failures;
};
