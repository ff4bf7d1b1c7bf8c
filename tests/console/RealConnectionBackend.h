// A fake backend whose connection tests are the real ones, for page tests against the real
// Dovecot and SMTP sink: log-in failures and removal notes go to the test's own log.
#pragma once

#include "FakeConsoleBackend.h"
#include "console/connect/MailboxLoginTest.h"
#include "logging/CLogging.h"
#include "platform/LogLine.h"
#include "smtp/SmtpServerTest.h"

namespace consoletest {

struct RealConnectionBackend : FakeConsoleBackend {
    explicit RealConnectionBackend(const CLogging* log, SmtpTestContext smtpContext = {})
        : m_log(log), m_smtpContext(std::move(smtpContext))
    {
    }
    std::optional<std::string> TestLogin(const console::MailboxLogin& login) override
    {
        return console::TestMailboxLogin(login, *m_log);
    }
    int TestSmtpServer(CSMTPConfig& server) override { return TestSMTPServer(server, m_smtpContext); }
    void LogAt(int level, int kind, const std::string& text) override
    {
        FakeConsoleBackend::LogAt(level, kind, text);
        if (m_log != nullptr)
            m_log->WriteOldLogEntry(level, kind, text);
    }

private:
    const CLogging* m_log;
    SmtpTestContext m_smtpContext;
};

}  // namespace consoletest
