// The whole batch run of sorvane10, as cron or the systemd timer starts it: mails go from a real
// Dovecot mailbox through the spool to a real SMTP server, byte for byte; and a run that fails
// for an account, a server, its configuration or its data folder says so in its exit code and in
// one line on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "peers/DovecotServer.h"
#include "peers/PeerProcess.h"
#include "peers/Pop3StallScripts.h"
#include "peers/RunCommand.h"
#include "peers/ScriptedPeer.h"
#include "peers/SmtpSink.h"
#include "peers/TestCertificateAuthority.h"
#include "platform/LogLine.h"
#include "platform/RegistryStore.h"
#include "testsupport/MailFixtures.h"

namespace {

using apptest::ProcessResult;
using apptest::SorvaneRoot;

TEST(BatchRun, ReceivesAndDeliversEveryMailByteExact)
{
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", "secret"}});
    testsupport::SmtpSink sink;
    std::vector<std::string> sent;
    for (const MailFixture& fixture : MailFixtures()) {
        dovecot.DropMail("sales", fixture.bytes);
        sent.push_back(fixture.bytes);
    }

    SorvaneRoot root;
    apptest::WriteMailboxToSink(root, dovecot.Pop3Port(), sink.Port());

    const ProcessResult run = root.Run({});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(dovecot.MailCount("sales"), 0u);
    std::vector<std::string> delivered;
    for (const testsupport::RecordedMail& mail : sink.Mails()) {
        EXPECT_EQ(mail.recipients, std::vector<std::string>{"inbox@example.test"});
        delivered.push_back(mail.content);
    }
    std::vector<std::string> spooled;
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder() + "sales")) {
        EXPECT_EQ(entry.path().extension(), ".send") << entry.path();
        spooled.push_back(apptest::ReadAll(entry.path()));
    }
    std::sort(sent.begin(), sent.end());
    std::sort(delivered.begin(), delivered.end());
    std::sort(spooled.begin(), spooled.end());
    EXPECT_TRUE(delivered == sent) << delivered.size() << " delivered of " << sent.size();
    EXPECT_TRUE(spooled == sent) << spooled.size() << " spooled of " << sent.size();

    const std::string receiveLog = root.LogText(LogKindReceive);
    EXPECT_NE(receiveLog.find("Receiving Mails of Account: sales"), std::string::npos);
    EXPECT_EQ(root.LogText(LogKindSend).find("SMTP Server list empty"), std::string::npos);

    // A second run finds nothing to do and still ends 0.
    const ProcessResult again = root.Run({});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(sink.Mails().size(), sent.size());
}

// --- failures: exit code and one line on standard error ---

// The password the mailbox accepts and the wrong one a case may configure: neither may appear.
const std::string kPassword = "Pw-7f3c-right";
const std::string kWrongPassword = "Pw-91ab-wrong";

// What a case arranges: the configuration (a POP3 account "sales" of the Dovecot, no SMTP
// server) before it is written, and the system root around it.
struct FailureSetup {
    testsupport::DovecotServer& dovecot;
    SorvaneRoot& root;
    CMasterConfig& config;
    CAccounts& account;
    std::optional<apptest::OtherUser> runAs;
};

struct FailureCase {
    const char* label;
    int exitCode;
    // Arranges the failure, writing the configuration; returns the texts the line must hold.
    std::function<std::vector<std::string>(FailureSetup&)> arrange;
};

std::vector<std::string> WriteAnd(FailureSetup& setup, std::vector<std::string> mentions)
{
    setup.root.WriteConfiguration(setup.config);
    return mentions;
}

std::string SalesAt(const std::string& host, int port)
{
    return "account 'sales': " + host + ":" + std::to_string(port) + ": ";
}

const FailureCase kFailureCases[] = {
    {"WrongPassword", 7,
     [](FailureSetup& s) {
         s.account.m_PWD = kWrongPassword;
         return WriteAnd(s, {SalesAt("127.0.0.1", s.dovecot.Pop3Port()), "Authentication failed"});
     }},
    {"ClosedPort", 7,
     [](FailureSetup& s) {
         s.account.port = testsupport::FreeTcpPort();
         return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port), "refused"});
     }},
    {"UnknownHost", 7,
     [](FailureSetup& s) {
         // The .invalid domain never resolves, with or without a network.
         s.account.m_POPHOST = "pop.sorvane-test.invalid";
         return WriteAnd(s, {SalesAt("pop.sorvane-test.invalid", s.account.port)});
     }},
    {"UntrustedCertificate", 7,
     [](FailureSetup& s) {
         // The test CA's certificate, and no SSL_CERT_FILE that trusts it. Its fingerprint is
         // named, as the settings reference promises.
         s.account.servertype = ServerTypeSpop3;
         s.account.port = s.dovecot.Pop3sPort();
         return WriteAnd(s, {SalesAt("127.0.0.1", s.account.port), "certificate",
                             "SHA-256 fingerprint " + testsupport::TestCertificateAuthority::Shared().Localhost().sha256});
     }},
    {"SmtpServerDownWithMailsWaiting", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         const int port = testsupport::FreeTcpPort();
         s.config.m_smtpServers.emplace_back("mail", "127.0.0.1", port, "postmaster@example.test", SmtpAuthNone, "",
                                             "", 0, 1, 1, 1, 1, 1, 1);
         const std::filesystem::path spool = s.root.DefaultDataFolder() + "sales";
         std::filesystem::create_directories(spool);
         for (const char* id : {"20261212101010-1", "20261212101010-2"})
             std::ofstream(spool / (std::string(id) + ".mail")) << "From: a@example.test\r\nTo: b@example.test\r\n\r\nbody\r\n";
         return WriteAnd(s, {"SMTP server 'mail' (127.0.0.1:" + std::to_string(port) + ") unreachable: ",
                             "; 2 mails wait"});
     }},
    {"RssFeedNotDownloaded", 7,
     [](FailureSetup& s) {
         s.account.pull = 0;
         kvRSSFramework::CFeedSource feed;
         feed.Link = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()) + "/news.xml";
         feed.Destination = "inbox@example.test";
         s.config.m_feeds.push_back(feed);
         const std::vector<std::string> mentions = WriteAnd(s, {"RSS feed " + feed.Link + ": "});
         const CLogging silent;
         if (!s.config.SaveRSSXML({silent, s.root.Root()}).Ok())
             throw std::runtime_error("RSS list not written");
         return mentions;
     }},
    {"UnparsableConfiguration", 4,
     [](FailureSetup& s) {
         WriteAnd(s, {});
         std::ofstream(s.root.DefaultDataFolder() + "TelmoraSorvane.xml") << "<sorvan><Accounts><broken";
         return std::vector<std::string>{"the configuration file " + s.root.DefaultDataFolder() +
                                             "TelmoraSorvane.xml cannot be parsed",
                                         "it was moved to " + s.root.DefaultDataFolder() + "TelmoraSorvane_backup_",
                                         "nothing was run"};
     }},
    {"UnreadableConfiguration", 4,
     [](FailureSetup& s) {
         // A folder in place of the file cannot be read, whoever runs the test (root reads any file).
         std::filesystem::create_directories(s.root.DefaultDataFolder() + "TelmoraSorvane.xml");
         return std::vector<std::string>{
             "the configuration file " + s.root.DefaultDataFolder() + "TelmoraSorvane.xml cannot be read: ",
             "nothing was run"};
     }},
    {"ReadOnlyDataFolder", 1,
     [](FailureSetup& s) {
         WriteAnd(s, {});
         s.runAs = apptest::Nobody();
         s.root.OpenToOtherUsers();
         const std::string folder = s.root.DefaultDataFolder();
         if (::chown(folder.c_str(), s.runAs->uid, s.runAs->gid) != 0)
             throw std::runtime_error("chown failed");
         std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         // The folder without its trailing '/', as the system names it.
         return std::vector<std::string>{"user 'nobody' cannot write the data folder " +
                                         folder.substr(0, folder.size() - 1) + "\n"};
     }},
};

class BatchFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BatchFailure, ExitCodeAndOneStderrLineNamingWhatFailedNeverThePassword)
{
    const FailureCase& c = GetParam();
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"sales", kPassword}});
    dovecot.DropMail("sales", MailFixtures().front().bytes);
    SorvaneRoot root;
    CMasterConfig config;
    config.m_strDataFolder = root.DefaultDataFolder();
    CAccounts& account = *config.AddAccount("sales").Value();
    account.m_POPHOST = "127.0.0.1";
    account.port = dovecot.Pop3Port();
    account.m_UID = "sales";
    account.m_PWD = kPassword;
    account.dest = "inbox@example.test";
    FailureSetup setup{dovecot, root, config, account, std::nullopt};
    const std::vector<std::string> mentions = c.arrange(setup);

    const ProcessResult run = root.Run({}, SORVANE10_EXE, {}, setup.runAs);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(apptest::CountOf(run.err, "\n"), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("sorvane10: ", 0), 0u) << run.err;
    for (const std::string& mention : mentions)
        EXPECT_NE(run.err.find(mention), std::string::npos) << mention << " in " << run.err;
    EXPECT_EQ(run.err.find(kPassword), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(kWrongPassword), std::string::npos) << run.err;
    EXPECT_EQ(dovecot.MailCount("sales"), 1u) << "nothing was received";
}

INSTANTIATE_TEST_SUITE_P(Table, BatchFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.label); });


// --- an admin's usual mistakes: each is named on standard error, with its exit code ---

// How a case runs sorvane10: its arguments and user, the peers it talks to (alive during the
// run), and what is looked at afterwards besides standard error and the exit code.
struct MistakeRun {
    std::vector<std::string> args;
    std::optional<apptest::OtherUser> runAs;
    std::shared_ptr<void> peers;
    std::function<void(const ProcessResult&)> after;
};

struct MistakeCase {
    const char* label;
    int exitCode;
    // Arranges the case below the root and sets the whole standard error the run must write.
    std::function<MistakeRun(SorvaneRoot&, std::string& err)> arrange;
};

std::string RegistryStorePath(const SorvaneRoot& root) { return root.Root() + "etc/dravel/sorvane/registry.ini"; }

// A mailbox "sales" with one mail on a real Dovecot, delivered to a real sink.
struct MailboxAndSink {
    MailboxAndSink() { dovecot.DropMail("sales", "From: a@example.test\r\nSubject: one\r\n\r\nbody\r\n"); }
    testsupport::DovecotServer dovecot{std::vector<testsupport::MailboxUser>{{"sales", "secret"}}};
    testsupport::SmtpSink sink;
};

const MistakeCase kMistakeCases[] = {
    {"ConfigurationMovedAsideAtAnEarlierRunIsNamed", 4,
     [](SorvaneRoot& root, std::string& err) {
         std::filesystem::create_directories(root.DefaultDataFolder());
         std::ofstream(root.DefaultDataFolder() + "TelmoraSorvane.xml") << "<sorvan><Accounts><broken";
         if (root.Run({}).exitCode != 4)
             throw std::runtime_error("the broken configuration was not refused");
         std::string backup;
         for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder()))
             if (entry.path().filename().string().starts_with("TelmoraSorvane_backup_"))
                 backup = entry.path().string();
         err = "no configuration: run sorvane10 /admin or create TelmoraSorvane.xml; the last settings are in " + backup +
               ": fix it and rename it back to TelmoraSorvane.xml\n";
         return MistakeRun{{"/recv"}, {}, {}, [&root, err](const ProcessResult&) {
                               EXPECT_NE(root.LogText(LogKindAdmin).find(err.substr(0, err.size() - 1)), std::string::npos)
                                   << root.LogText(LogKindAdmin);
                           }};
     }},
    {"UnknownOptionIsNamedAndTheUsageFollows", 2,
     [](SorvaneRoot&, std::string& err) {
         err = "sorvane10: unknown option '/bogus'\n";
         return MistakeRun{{"/bogus"}, {}, {}, [](const ProcessResult& run) {
                               EXPECT_NE(run.out.find("Available command line parameters are : "), std::string::npos);
                           }};
     }},
    {"RegistryStoreThatIsAFolder", 1,
     [](SorvaneRoot& root, std::string& err) {
         std::filesystem::create_directories(RegistryStorePath(root));
         err = "sorvane10: the registry store cannot be read: read(" + RegistryStorePath(root) + "): Is a directory\n";
         return MistakeRun{{}, {}, {}, [&root](const ProcessResult&) {
                               EXPECT_FALSE(std::filesystem::exists(root.DefaultDataFolder()));
                           }};
     }},
    {"RegistryStoreTheServiceUserCannotRead", 1,
     [](SorvaneRoot& root, std::string& err) {
         // Written by root with mode 0600; the run is the service user's.
         const platform::RegistryStore store(RegistryStorePath(root));
         if (!store.WriteValue("SOFTWARE\\DRAVEL\\SORVANE\\V4", "9506XW", platform::RegistryValue(root.Root() + "srv/")))
             throw std::runtime_error("registry store not written");
         root.OpenToOtherUsers();
         err = "sorvane10: the registry store cannot be read: open(" + RegistryStorePath(root) + "): Permission denied\n";
         return MistakeRun{{}, apptest::Nobody(), {}, [&root](const ProcessResult&) {
                               EXPECT_FALSE(std::filesystem::exists(root.DefaultDataFolder()));
                           }};
     }},
    {"ImapServerThatDisablesLoginGetsNoPassword", 7,
     [](SorvaneRoot& root, std::string& err) {
         // As a server announces it on its plain port until STARTTLS.
         auto server = std::make_shared<testsupport::ScriptedPeer>(std::vector<testsupport::ScriptedPeer::Step>{
             testsupport::ScriptedPeer::Send("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready\r\n"),
             testsupport::ScriptedPeer::Hang()});
         root.WriteSalesToSinkConfiguration(ServerTypeImap, server->Port(), testsupport::FreeTcpPort(), 5);
         err = "sorvane10: account 'sales': 127.0.0.1:" + std::to_string(server->Port()) +
               ": Unexpected LOGIN response, Last Response: the server accepts log-ins only over TLS (LOGINDISABLED): "
               "use IMAP over TLS for this account (servertype SIMAP, port 993)\n";
         return MistakeRun{{"/recv"}, {}, server, [peer = server.get()](const ProcessResult&) {
                               // A LOGIN would have been read while the client waited for its answer.
                               for (const std::string& line : peer->ReceivedLines())
                                   EXPECT_EQ(line.find(" LOGIN "), std::string::npos) << line;
                           }};
     }},
    {"PinnedFingerprintPastedAsOpensslPrintsIt", 0,
     [](SorvaneRoot& root, std::string& err) {
         auto peers = std::make_shared<MailboxAndSink>();
         // The command of the settings reference, as an admin runs it.
         const std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(peers->dovecot.ImapsPort()) +
                                     " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256";
         std::string printed = testsupport::RunCommand({"sh", "-c", command});
         printed.erase(printed.find_last_not_of("\r\n") + 1);
         if (!printed.starts_with("sha256 Fingerprint=") && !printed.starts_with("SHA256 Fingerprint="))
             throw std::runtime_error("openssl printed " + printed);
         root.WriteSalesToSinkConfiguration(ServerTypeSimap, peers->dovecot.ImapsPort(), peers->sink.Port(), 0, printed);
         err = "";
         return MistakeRun{{}, {}, peers, [sink = &peers->sink](const ProcessResult&) {
                               EXPECT_EQ(sink->Mails().size(), 1u);
                           }};
     }},
};

class AdminMistake : public testing::TestWithParam<MistakeCase> {};

TEST_P(AdminMistake, IsNamedOnStandardErrorWithItsExitCode)
{
    const MistakeCase& c = GetParam();
    SorvaneRoot root;
    std::string err;
    const MistakeRun how = c.arrange(root, err);
    const ProcessResult run = root.Run(how.args, SORVANE10_EXE, {}, how.runAs);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, err);
    if (how.after)
        how.after(run);
}

INSTANTIATE_TEST_SUITE_P(Table, AdminMistake, testing::ValuesIn(kMistakeCases),
                         [](const testing::TestParamInfo<MistakeCase>& param) { return std::string(param.param.label); });

// A POP3 server that stalls in the middle of the third RETR: the first run delivers mails 1 and
// 2 and ends its log with the failure; the next run deletes them on the server without fetching
// them again and delivers mail 3. The SMTP server gets each mail once.
TEST(BatchRun, ServerStallingInTheThirdFetchGetsEveryMailDeliveredOnce)
{
    testsupport::SmtpSink sink;
    const std::vector<std::string> mails = {KillTestMail(1, 0), KillTestMail(2, 0), KillTestMail(3, 0)};
    SorvaneRoot root;
    {
        testsupport::ScriptedPeer stalling(testsupport::Pop3StallingInThirdFetch(mails));
        root.WriteSalesToSinkConfiguration(ServerTypePop3, stalling.Port(), sink.Port(), 1);
        const ProcessResult run = root.Run({});
        // The broken session is a failure of the account: exit 7 and its line on standard error.
        ASSERT_EQ(run.exitCode, 7) << run.err;
        EXPECT_NE(run.err.find("account 'sales'"), std::string::npos) << run.err;
    }
    const std::string firstLog = root.LogText(LogKindReceive);
    EXPECT_NE(firstLog.find("account sales: pulling was not completed: "), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("Pulling was completed successfully."), std::string::npos) << firstLog;

    testsupport::ScriptedPeer next(testsupport::Pop3AfterTheStall(mails));
    root.WriteSalesToSinkConfiguration(ServerTypePop3, next.Port(), sink.Port(), 1);
    const ProcessResult again = root.Run({});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::vector<std::string> sent = next.ReceivedLines();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.end()), testsupport::Pop3CommandsAfterTheStall());

    std::vector<std::string> delivered;
    for (const testsupport::RecordedMail& mail : sink.Mails())
        delivered.push_back(mail.content);
    std::sort(delivered.begin(), delivered.end());
    std::vector<std::string> expected = mails;
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(delivered == expected) << delivered.size() << " mails delivered of " << expected.size();
}

}  // namespace
