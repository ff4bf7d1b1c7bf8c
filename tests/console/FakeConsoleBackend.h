// A console backend for page model tests: answers from tables the test fills, fails the mails
// it is told to, and records every call in order ("pull ID", "deliver ID STATUS",
// "delete ID SOURCE", "end", "login USER@HOST", "smtp", "save", "plugins", "archive mails|logs",
// "data folder FOLDER", "check updates", "latest version") and every log line by its level.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/model/ConsoleBackend.h"

namespace consoletest {

struct FakeConsoleBackend : console::ConsoleBackend {
    std::vector<console::ReportRow> SpoolMails(const CAccounts&) override { return spool; }
    std::optional<std::vector<console::ReportRow>> DatabaseMails(const CAccounts&, const std::string&) override
    {
        return database;
    }
    void ListMailbox(const CAccounts&, const std::string&, const std::function<void(console::ReportRow)>& add) override
    {
        for (const console::ReportRow& row : mailbox)
            add(row);
        if (!listFailure.empty())
            throw std::runtime_error(listFailure);
    }
    int MailStatus(const CAccounts&, const std::string& id) override
    {
        const auto it = statuses.find(id);
        return it != statuses.end() ? it->second : MailStatusOnServer;
    }
    bool PullMail(CAccounts&, const std::string& id) override
    {
        calls.push_back("pull " + id);
        FailIfTold(id);
        statuses[id] = MailStatusPulled;
        return true;
    }
    console::DeliverResult DeliverMail(CAccounts&, const std::string& id, int status) override
    {
        calls.push_back("deliver " + id + " " + std::to_string(status));
        return deliverResult;
    }
    std::string DeliveryHold() const override { return deliveryHold; }
    void DeleteMail(CAccounts&, const console::ReportRow& row, int source) override
    {
        calls.push_back("delete " + row.id + " " + std::to_string(source));
        FailIfTold(row.id);
    }
    void EndMailboxSession() override { calls.push_back("end"); }
    std::optional<std::string> TestLogin(const console::MailboxLogin& login) override
    {
        calls.push_back("login " + login.user + "@" + login.host);
        return loginFailure;
    }
    int TestSmtpServer(CSMTPConfig&) override
    {
        calls.push_back("smtp");
        return smtpResult;
    }
    std::string ProgramVersion() override { return "10.0.0"; }
    bool StatisticsOn() override { return statisticsOn; }
    console::TodayCounts TodaysMails() override { return today; }
    std::string DataFolder() override { return dataFolder; }
    void UseDataFolder(const std::string& folder) override
    {
        calls.push_back("data folder " + folder);
        dataFolder = folder;
    }
    platform::Result<void> SaveConfiguration() override
    {
        calls.push_back("save");
        return {};
    }
    bool LoadPlugins() override
    {
        calls.push_back("plugins");
        return true;
    }
    int CheckForUpdates() override
    {
        calls.push_back("check updates");
        return checkResult;
    }
    console::LatestVersion GetLatestVersion() override
    {
        calls.push_back("latest version");
        return latestVersion;
    }
    std::string LastUpdateCheck() override { return lastUpdateCheck; }
    std::string VersionHistoryUrl() override { return "https://example.com/history"; }
    void OpenLogsFolder(console::Launcher& launcher) override { launcher.Open("/data/Logs"); }
    void ArchiveNow(console::ArchiveNowKind kind, const console::ArchiveNowServices&) override
    {
        calls.push_back(kind == console::ArchiveNowKind::Mails ? "archive mails" : "archive logs");
    }
    void LogAt(int level, int, const std::string& text) override
    {
        (level == LogLevelNormal ? logged : detailLogged).push_back(text);
    }

    void FailIfTold(const std::string& id) const
    {
        if (failing.count(id) != 0)
            throw std::runtime_error("refused " + id);
    }

    std::vector<console::ReportRow> spool;
    std::optional<std::vector<console::ReportRow>> database;
    std::vector<console::ReportRow> mailbox;
    std::string listFailure;  // not empty: ListMailbox throws it after handing on `mailbox`
    std::map<std::string, int> statuses;
    std::set<std::string> failing;  // IDs whose Pull and Delete throw
    console::DeliverResult deliverResult = console::DeliverResult::Delivered;
    std::string deliveryHold;  // what DeliveryHold says
    std::optional<std::string> loginFailure;  // no value: log-in tests pass
    int smtpResult = 0;
    bool statisticsOn = false;
    console::TodayCounts today;
    std::string dataFolder = "/data/";
    int checkResult = -1;  // what every update check finds
    console::LatestVersion latestVersion;
    std::string lastUpdateCheck;
    std::vector<std::string> calls;
    std::vector<std::string> logged;        // the lines at the normal level
    std::vector<std::string> detailLogged;  // the lines at a higher level
};

}  // namespace consoletest
