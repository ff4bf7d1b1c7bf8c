// A mailbox "sales" on a real Dovecot and a real SMTP sink, with the configuration of a
// sorvane10 run that carries the mailbox's mails to the sink; accounts, SMTP servers and a
// SQLite statistics database for configurations of more than that.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSink.h"
#include "statistics/CReporting.h"
#include "testsupport/MailFixtures.h"

namespace apptest {

// An SMTP server `name` on 127.0.0.1:`port` that takes mail without a log-in; its postmaster
// hears of failures.
inline CSMTPConfig ServerAt(int port, const std::string& name = "mail")
{
    return CSMTPConfig(name, "127.0.0.1", port, "postmaster@example.test", SmtpAuthNone, "", "", 0, 1, 1, 1, 1, 1, 1);
}

inline void AddSink(CMasterConfig& config, const testsupport::SmtpSink& sink)
{
    config.m_smtpServers.push_back(ServerAt(sink.Port(), "sink"));
}

// The mails the sink received, sorted.
inline std::vector<std::string> DeliveredContents(const testsupport::SmtpSink& sink)
{
    std::vector<std::string> contents;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        contents.push_back(mail.content);
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Every mail in `mails`, sorted as DeliveredContents gives them.
inline std::vector<std::string> Sorted(std::vector<std::string> mails)
{
    std::sort(mails.begin(), mails.end());
    return mails;
}

// Mails numbered from `first` on (KillTestMail), dropped into the mailbox of `user`.
inline std::vector<std::string> DropMails(testsupport::DovecotServer& dovecot, const std::string& user, int first,
                                          int count)
{
    std::vector<std::string> mails;
    for (int i = first; i < first + count; ++i) {
        mails.push_back(KillTestMail(i, 0));
        dovecot.DropMail(user, mails.back());
    }
    return mails;
}

// An account on the statistics database as the batch tests configure it: "sales" and the
// other names on the Dovecot users of the same names (password "secret"), leave-on-server off,
// every mail to the sink.
inline CAccounts& AddAccountToSink(CMasterConfig& config, const std::string& name, int servertype, int port)
{
    CAccounts& account = *config.AddAccount(name).Value();
    account.m_POPHOST = "127.0.0.1";
    account.servertype = servertype;
    account.port = port;
    account.m_UID = name;
    account.m_PWD = "secret";
    account.m_bDomainAccount = 0;
    account.dest = "inbox@example.test";
    return account;
}

// The configuration uses the SQLite statistics database `file`.
inline void UseSqliteDatabase(CMasterConfig& config, const std::string& file)
{
    config.UseDatabase = 1;
    config.DatabaseType = DatabaseAccess;
    config.AccessDatabase = file;
}

// The SQLite file of the statistics database, created with its tables, and the configuration
// that uses it.
inline std::string UseNewSqliteDatabase(CMasterConfig& config, const SorvaneRoot& root)
{
    const std::string file = root.Root() + "stats/sorvane.db";
    std::filesystem::create_directories(root.Root() + "stats");
    UseSqliteDatabase(config, file);
    CReporting reporting;
    reporting.Init(DatabaseAccess, 0, 1, file, "", "", "", "");
    if (!reporting.OpenDBConnection())
        throw std::runtime_error("the statistics database was not created");
    return file;
}

// The configuration of one account "sales" (password "secret") on the POP3 server at
// 127.0.0.1:`pop3Port`, whose mail goes to "inbox@example.test" through the SMTP server at
// 127.0.0.1:`smtpPort`.
inline void WriteMailboxToSink(const SorvaneRoot& root, int pop3Port, int smtpPort)
{
    root.WriteSalesToSinkConfiguration(ServerTypePop3, pop3Port, smtpPort);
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

// An account "sales" of a real Dovecot (`servertype`: POP3 or IMAP) that leaves its mails on
// the server, every mail to a real SMTP sink, and the SQLite statistics database when asked; the
// configuration is written into the system root.
struct LeftOnServerToSink {
    LeftOnServerToSink(int servertype, bool withDatabase)
    {
        CMasterConfig config;
        const int port = servertype == ServerTypeImap ? dovecot.ImapPort() : dovecot.Pop3Port();
        AddAccountToSink(config, "sales", servertype, port).leavemail = 1;
        AddSink(config, sink);
        if (withDatabase)
            database = UseNewSqliteDatabase(config, root);
        root.WriteConfiguration(config);
    }

    testsupport::DovecotServer dovecot{std::vector<testsupport::MailboxUser>{{"sales", "secret"}}};
    testsupport::SmtpSink sink;
    SorvaneRoot root;
    std::string database;  // the SQLite file; empty without the database
};

}  // namespace apptest
