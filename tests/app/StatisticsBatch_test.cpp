// The SQLite statistics database of sorvane10 runs against a real Dovecot and SMTP sink: locked
// by another process for a whole run, emptied or removed after it held the rows of mails left on
// the server, and written before the program kept its marker.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "statistics/HeldRowsMarker.h"
#include "statistics/SociBackends.h"
#include "testsupport/FileText.h"

namespace {

using apptest::ProcessResult;
using apptest::DropMails;
using apptest::Sorted;
using apptest::SorvaneRoot;

int RowCount(const std::string& file, const std::string& where)
{
    soci::session session(*factory_sqlite3(), "db=\"" + file + "\"");
    int count = -1;
    session << "SELECT COUNT(*) FROM PulledEmails WHERE " + where, soci::into(count);
    return count;
}

// Another process holds a write transaction on the database over a whole receive run of a dozen
// mails: the first statement that waits in vain ends the database's use for the run. The account
// that deletes its mails goes on without rows; the one that leaves them on the server stops at
// its first mail the spool does not hold. The mails received without rows get theirs when they
// are delivered, and nothing is delivered twice.
// Fault guarded: each statement waited its 5 s, about 10 s a mail (12 mails took 126 s).
TEST(BatchLockedDatabase, ARunWaitsOnceAndMailsWithoutRowsGetThemAtDelivery)
{
    testsupport::DovecotServer dovecot(
        std::vector<testsupport::MailboxUser>{{"sales", "secret"}, {"office", "secret"}});
    testsupport::SmtpSink sink;
    const std::vector<std::string> sales = DropMails(dovecot, "sales", 1, 12);
    const std::vector<std::string> office = DropMails(dovecot, "office", 13, 2);
    SorvaneRoot root;
    CMasterConfig config;
    apptest::AddAccountToSink(config, "sales", ServerTypePop3, dovecot.Pop3Port());
    apptest::AddAccountToSink(config, "office", ServerTypeImap, dovecot.ImapPort()).leavemail = 1;
    apptest::AddSink(config, sink);
    const std::string file = apptest::UseNewSqliteDatabase(config, root);
    root.WriteConfiguration(config);

    soci::session lock(*factory_sqlite3(), "db=\"" + file + "\"");
    lock << "BEGIN IMMEDIATE";
    const ProcessResult received = root.Run({"/recv"});
    lock << "ROLLBACK";
    EXPECT_EQ(received.exitCode, 7) << received.err;
    EXPECT_EQ(received.err, "sorvane10: statistics database " + file + " cannot be used: database is locked\n");
    const std::string reporting = root.LogText(LogKindReporting);
    EXPECT_EQ(apptest::CountOf(reporting, "Msg: database is locked"), 1u) << "one wait:\n" << reporting;
    EXPECT_EQ(dovecot.MailCount("sales"), 0u);
    EXPECT_EQ(dovecot.MailCount("office"), 2u) << "left on the server for the next run";
    EXPECT_EQ(RowCount(file, "1 = 1"), 0);

    const ProcessResult sent = root.Run({"/send"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(apptest::DeliveredContents(sink), Sorted(sales));
    EXPECT_EQ(RowCount(file, "Account = 'sales' AND MailStatus = 200"), 12) << "each got its row at delivery";

    const ProcessResult next = root.Run({});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    std::vector<std::string> all = sales;
    all.insert(all.end(), office.begin(), office.end());
    EXPECT_EQ(apptest::DeliveredContents(sink), Sorted(all)) << "each mail delivered once";
    EXPECT_EQ(dovecot.MailCount("office"), 2u);
}

// A leave-on-server account whose delivered files are gone (archived with deletion): only the
// database's rows know its mails. The database emptied or removed is not created anew: every
// run names it with the way to start a new one, and delivers nothing twice. Removing the marker
// starts a new database knowingly, and then every mail still on the server arrives again.
// Fault guarded: a new empty database was created in silence and every mail delivered again, exit 0.
TEST(BatchLostDatabase, AnEmptiedOrRemovedFileIsNotCreatedAnewAndNothingIsDeliveredTwice)
{
    apptest::LeftOnServerToSink account(ServerTypePop3, true);
    testsupport::DovecotServer& dovecot = account.dovecot;
    const testsupport::SmtpSink& sink = account.sink;
    const SorvaneRoot& root = account.root;
    const std::string& file = account.database;
    const std::vector<std::string> mails = DropMails(dovecot, "sales", 1, 3);
    const ProcessResult first = root.Run({});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(apptest::DeliveredContents(sink), Sorted(mails));
    const std::string marker = root.DefaultDataFolder() + HeldRowsMarker::kFileName;
    EXPECT_EQ(testsupport::ReadFileText(marker), file + "\n");
    for (const auto& entry : std::filesystem::directory_iterator(root.DefaultDataFolder() + "sales"))
        if (entry.path().extension() == ".send")
            std::filesystem::remove(entry.path());

    const std::string line = "sorvane10: statistics database " + file + " cannot be used: the file is missing or "
                             "empty, but it held the mails' rows (" + marker + " names it); it is not created anew, "
                             "since accounts that leave their mails on the server would then receive every mail "
                             "still there again. Put the file back, or remove " + marker + " to start a new database "
                             "knowingly\n";
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "emptied");
        if (removed)
            std::filesystem::remove(file);
        else
            std::filesystem::resize_file(file, 0);
        const ProcessResult lost = root.Run({});
        EXPECT_EQ(lost.exitCode, 7) << lost.err;
        EXPECT_EQ(lost.err, line);
        EXPECT_EQ(sink.Mails().size(), 3u) << "nothing is delivered twice";
        EXPECT_EQ(std::filesystem::exists(file), !removed);
        EXPECT_EQ(dovecot.MailCount("sales"), 3u);
    }

    std::filesystem::remove(marker);
    const ProcessResult anew = root.Run({});
    EXPECT_EQ(anew.exitCode, 0) << anew.err;
    std::vector<std::string> twice = mails;
    twice.insert(twice.end(), mails.begin(), mails.end());
    EXPECT_EQ(apptest::DeliveredContents(sink), Sorted(twice)) << "as the line warned";
    EXPECT_EQ(testsupport::ReadFileText(marker), file + "\n");
}

// A database written before the program kept its marker (the same schema and rows) opens after
// the upgrade. One with rows gets the marker at its first opening and is not created anew from
// then on; one that never held a mail row is created anew as before.
TEST(BatchLostDatabase, ADatabaseWrittenWithoutTheMarkerOpensAfterTheUpgrade)
{
    for (const bool withRows : {true, false}) {
        SCOPED_TRACE(withRows ? "with rows" : "without a mail row");
        apptest::LeftOnServerToSink account(ServerTypePop3, true);
        const SorvaneRoot& root = account.root;
        const std::string& file = account.database;
        if (withRows) {
            CReporting earlier;
            earlier.Init(DatabaseAccess, 0, 1, file, "", "", "", "");
            _ReportMail row;
            row.File = std::string(32, 'A');
            row.Account = "sales";
            row.MailStatus = MailStatusDelivered;
            ASSERT_TRUE(earlier.WriteMailIDToDB({}, row));
        }
        const std::string marker = root.DefaultDataFolder() + HeldRowsMarker::kFileName;

        const ProcessResult upgraded = root.Run({});
        EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err;
        EXPECT_EQ(std::filesystem::exists(marker), withRows);

        std::filesystem::remove(file);
        DropMails(account.dovecot, "sales", 1, 1);
        const ProcessResult next = root.Run({});
        EXPECT_EQ(next.exitCode, withRows ? 7 : 0) << next.err;
        EXPECT_EQ(std::filesystem::exists(file), !withRows);
        EXPECT_EQ(account.sink.Mails().size(), withRows ? 0u : 1u);
    }
}

}  // namespace
