// The record of an IMAP mailbox's UIDVALIDITY (".uidvalidity" in the account's spool folder),
// damaged between two runs of sorvane10 against a real Dovecot: the account that leaves its
// mails on the server is not received until the record is mended, the run names the record and
// how to mend it, and no mail is delivered twice, with or without the statistics database.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"

namespace {

using apptest::ProcessResult;

// An IMAP account "sales" that leaves its mails on the server (LeftOnServerToSink); two mails
// received and delivered by a first run.
class LeftOnImapServer {
public:
    explicit LeftOnImapServer(bool database) : m_account(ServerTypeImap, database)
    {
        AddMail();
        AddMail();
        const ProcessResult first = Run();
        if (first.exitCode != 0 || Delivered() != Mails())
            throw std::runtime_error("the first run did not deliver the mails: " + first.err);
    }

    void AddMail()
    {
        const std::vector<std::string> added =
            apptest::DropMails(m_account.dovecot, "sales", static_cast<int>(m_mails.size()) + 1, 1);
        m_mails.insert(m_mails.end(), added.begin(), added.end());
    }
    // Every mail dropped so far, sorted as DeliveredContents gives them.
    std::vector<std::string> Mails() const { return apptest::Sorted(m_mails); }
    std::vector<std::string> Delivered() const { return apptest::DeliveredContents(m_account.sink); }
    size_t OnServer() const { return m_account.dovecot.MailCount("sales"); }
    std::string Record() const { return m_account.root.DefaultDataFolder() + "sales/.uidvalidity"; }
    // The UIDVALIDITY the first run stored: the server's.
    std::string Validity() const
    {
        const std::string text = testsupport::ReadFileText(Record());
        return text.substr(0, text.find('\n'));
    }
    ProcessResult Run() const { return m_account.root.Run({}); }

private:
    apptest::LeftOnServerToSink m_account;
    std::vector<std::string> m_mails;
};

struct DamagedRecord {
    const char* label;
    std::function<std::string(const std::string& validity)> bytes;
    const char* damage;      // what the line says is wrong
    const char* secondLine;  // what it says line 2 reads
    bool database;
};

std::string CutToItsFirstDigit(const std::string& validity) { return validity.substr(0, 1); }
std::string BinaryBytes(const std::string&) { return std::string("\x89PNG\r\n\x1a\n\x00\xff\xfe", 11); }
std::string TextLine(const std::string&) { return "UIDVALIDITY of the sales mailbox\n"; }

constexpr const char* kBinaryDamage =
    "line 1 \"\\x89PNG\" is no UIDVALIDITY, and line 2 \"\\x1A\" is neither 0 nor a time in seconds";
constexpr const char* kTextDamage =
    "line 1 \"UIDVALIDITY of the sales mailbox\" is no UIDVALIDITY, and there is no line 2";

class BatchDamagedValidity : public testing::TestWithParam<DamagedRecord> {};

// Fault guarded: the damaged record was read as another UIDVALIDITY, the unchanged mailbox was
// taken for rebuilt, and its mails were delivered a second time, exit 0.
TEST_P(BatchDamagedValidity, TheAccountWaitsForTheRecordToBeMendedAndNoMailIsDeliveredTwice)
{
    const DamagedRecord& c = GetParam();
    LeftOnImapServer account(c.database);
    const std::string validity = account.Validity();
    const std::string damaged = c.bytes(validity);
    testsupport::WriteFileText(account.Record(), damaged);
    account.AddMail();

    const std::string line = "sorvane10: account 'sales': the record " + account.Record() + " is damaged (" +
                             c.damage + "); the account is not received until it is mended. The server names "
                             "UIDVALIDITY " + validity + ". Not rebuilt: write " + validity + " on line 1 and keep "
                             "line 2 where it reads as a time (it reads " + c.secondLine + "), else write 0. Rebuilt: "
                             "write another number on line 1 and 0 on line 2; the next run then takes the mailbox as "
                             "rebuilt, and every mail now on the server is delivered again.\n";
    for (int run = 0; run < 2; ++run) {
        const ProcessResult waiting = account.Run();
        EXPECT_EQ(waiting.exitCode, 7) << waiting.err;
        EXPECT_EQ(waiting.err, line);
        EXPECT_EQ(account.Delivered().size(), 2u) << "nothing is delivered, nothing twice";
        EXPECT_EQ(testsupport::ReadFileText(account.Record()), damaged) << "the record waits for the admin";
    }

    testsupport::WriteFileText(account.Record(), validity + "\n0\n");
    const ProcessResult mended = account.Run();
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_EQ(account.Delivered(), account.Mails()) << "each mail delivered once, the new one too";
    EXPECT_EQ(account.OnServer(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchDamagedValidity,
    testing::Values(DamagedRecord{"CutWithoutDatabase", CutToItsFirstDigit, "there is no line 2", "nothing", false},
                    DamagedRecord{"CutWithDatabase", CutToItsFirstDigit, "there is no line 2", "nothing", true},
                    DamagedRecord{"BinaryWithoutDatabase", BinaryBytes, kBinaryDamage, "\"\\x1A\"", false},
                    DamagedRecord{"BinaryWithDatabase", BinaryBytes, kBinaryDamage, "\"\\x1A\"", true},
                    DamagedRecord{"TextLineWithoutDatabase", TextLine, kTextDamage, "nothing", false},
                    DamagedRecord{"TextLineWithDatabase", TextLine, kTextDamage, "nothing", true}),
    testsupport::ByLabel());

// A record of 0 bytes is no record yet: the run stores the server's UIDVALIDITY as the first
// one and takes the mails it holds for what they are.
TEST(BatchValidityRecord, AnEmptyRecordIsStartedAgainAndNoMailIsDeliveredTwice)
{
    for (const bool database : {false, true}) {
        SCOPED_TRACE(database ? "with the database" : "without the database");
        LeftOnImapServer account(database);
        const std::string validity = account.Validity();
        testsupport::WriteFileText(account.Record(), "");
        account.AddMail();
        const ProcessResult run = account.Run();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(account.Delivered(), account.Mails());
        EXPECT_EQ(testsupport::ReadFileText(account.Record()), validity + "\n0\n");
    }
}

}  // namespace
