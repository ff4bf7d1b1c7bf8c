// A mailbox "sales" on a real Dovecot and a real SMTP sink, with the configuration of a
// sorvane10 run that carries the mailbox's mails to the sink.
#pragma once

#include <string>
#include <vector>

#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSink.h"

namespace apptest {

// The configuration of one account "sales" (password "secret") on the POP3 server at
// 127.0.0.1:`pop3Port`, whose mail goes to "inbox@example.test" through the SMTP server at
// 127.0.0.1:`smtpPort`.
inline void WriteMailboxToSink(const SorvaneRoot& root, int pop3Port, int smtpPort)
{
    CMasterConfig config;
    config.m_strDataFolder = root.DefaultDataFolder();
    CAccounts* account = config.AddAccount("sales").Value();
    account->m_POPHOST = "127.0.0.1";
    account->port = pop3Port;
    account->m_UID = "sales";
    account->m_PWD = "secret";
    account->m_bDomainAccount = 0;
    account->dest = "inbox@example.test";
    config.m_smtpServers.emplace_back("sink", "127.0.0.1", smtpPort, "postmaster@example.test", SmtpAuthNone, "", "", 0, 1,
                                      1, 1, 1, 1, 1);
    root.WriteConfiguration(config);
}

// One mail waiting in the mailbox, and the configuration written into `root`.
struct OneMailToSink {
    explicit OneMailToSink(const SorvaneRoot& root)
    {
        dovecot.DropMail("sales", mail);
        WriteMailboxToSink(root, dovecot.Pop3Port(), sink.Port());
    }
    // The mail reached the sink unchanged and left the mailbox.
    bool Delivered() const
    {
        const std::vector<testsupport::RecordedMail> mails = sink.Mails();
        return mails.size() == 1 && mails[0].content == mail && dovecot.MailCount("sales") == 0;
    }

    testsupport::DovecotServer dovecot{std::vector<testsupport::MailboxUser>{{"sales", "secret"}}};
    testsupport::SmtpSink sink;
    const std::string mail = "From: a@example.test\r\nTo: b@example.test\r\nSubject: one\r\n\r\nbody\r\n";
};

}  // namespace apptest
