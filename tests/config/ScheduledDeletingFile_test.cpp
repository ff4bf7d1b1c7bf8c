/*
 * Tests how the master config loads and saves the scheduled-deleting file, an XML document whose
 * root holds elements for accounts, each with EMAIL children that carry an ID and a DATE. The
 * fixture makes accounts that take part in scheduled deleting. It reads the saved file back by
 * matching each element's Name attribute, or else its element name, against an account name. Each
 * test loads, changes entry statuses through the account's schedule methods, then saves and checks
 * both the file and the statuses kept in memory. A table of unusable files checks that such a file
 * is named in the fault, loads nothing and is never replaced.
 */
#include <gtest/gtest.h>

#include <functional>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"
#include "config/XmlDocument.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"

class ScheduledDeletingFileTest : public testsupport::ConfigFileTest {
protected:
    ScheduledDeletingFileTest() : config(NewConfig()) {}

    // Sets all three flags to 1 so the account takes part in the save; the Quiet account below
    // shows that clearing leavemail alone makes a save leave its stored entries as they are.
    // Value() is dereferenced without a check, so the name must be one AddAccount accepts.
    CAccounts& AddScheduling(const std::string& name)
    {
        CAccounts& account = *config->AddAccount(name).Value();
        account.usescheduleddeleting = 1;
        account.leavemail = 1;
        account.pull = 1;
        return account;
    }
    std::string FilePath() const { return data.Folder() + "TelmoraScheduledDeleting.xml"; }
    // Reads the file fresh from disk rather than through the config, so it shows what a save
    // really wrote. The Name attribute wins over the element name, so <info_box Name="info box">
    // counts for "info box". An EMAIL without ID yields "?", which makes a missing attribute show
    // up in the comparison.
    std::vector<std::string> StoredIds(const std::string& accountName)
    {
        config::XmlDocument document;
        EXPECT_TRUE(document.Load(FilePath()).Ok());
        std::vector<std::string> ids;
        for (const auto& element : document.Root("ScheduledDeleting").Children())
            if (element.Attribute("Name").value_or(element.Name()) == accountName)
                for (const auto& email : element.Children("EMAIL"))
                    ids.push_back(email.Attribute("ID").value_or("?"));
        return ids;
    }

    std::unique_ptr<CMasterConfig> config;
};

// The file mixes both element forms: a plain element named after the account, and an element with
// any name whose Name attribute holds the account name.
TEST_F(ScheduledDeletingFileTest, LoadReadsOldAndNewFormAndSkipsUnknownAccounts)
{
    CAccounts& sales = AddScheduling("Sales");
    CAccounts& info = AddScheduling("info box");
    testsupport::WriteFileText(FilePath(),
                               "<ScheduledDeleting>"
                               "<Sales><EMAIL ID=\"A1\" DATE=\"01.02.2026 10:00:00\"/><EMAIL DATE=\"x\"/></Sales>"
                               "<Gone><EMAIL ID=\"G1\"/></Gone>"
                               "<info_box Name=\"info box\"><EMAIL ID=\"B1\"/></info_box>"
                               "</ScheduledDeleting>");
    // The load still reports success although the element Gone matches no account; that element is
    // only logged.
    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    // The second EMAIL under Sales has no ID and is not taken, so one entry remains.
    ASSERT_EQ(sales.m_deleteSchedules.size(), 1u);
    EXPECT_EQ(sales.m_deleteSchedules[0].ID, "A1");
    EXPECT_EQ(sales.m_deleteSchedules[0].date, "01.02.2026 10:00:00");
    // Every entry read from the file starts as stored, in contrast to entries added in memory,
    // which start as new.
    EXPECT_EQ(sales.m_deleteSchedules[0].status, DeleteScheduleStored);
    ASSERT_EQ(info.m_deleteSchedules.size(), 1u);
    // A missing DATE attribute loads as an empty string rather than failing the entry.
    EXPECT_EQ(info.m_deleteSchedules[0].date, "");
    EXPECT_NE(testsupport::LogText(data.Folder()).find("Account Gone not found"), std::string::npos);

    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    // Sales held A1 once and now holds it twice, because the second load does not clear the list
    // first.
    EXPECT_EQ(sales.m_deleteSchedules.size(), 2u);  // each load appends
}

// A missing file and a file cut off before its closing tags both return 0.
TEST_F(ScheduledDeletingFileTest, MissingOrUnparsableFileLoadsNothing)
{
    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 0);
    testsupport::WriteFileText(FilePath(), "<ScheduledDeleting><Sales>");
    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 0);
}

TEST_F(ScheduledDeletingFileTest, SaveAddsNewAndRemovesDeletedEntries)
{
    CAccounts& sales = AddScheduling("Sales");
    CAccounts& quiet = AddScheduling("Quiet");
    testsupport::WriteFileText(FilePath(),
                               "<ScheduledDeleting><Sales><EMAIL ID=\"OLD\" DATE=\"d\"/></Sales>"
                               "<Quiet><EMAIL ID=\"KEEP\" DATE=\"d\"/></Quiet></ScheduledDeleting>");
    ASSERT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    quiet.leavemail = 0;  // not taking part: its entries stay as they are
    // Entries added in memory start as new and take their date from the fixture's clock.
    sales.AddDeleteSchedule("NEW", clock);
    // FindDeleteSchedule yields an index (-1 when absent), which MarkDeleteScheduleDeleted takes.
    sales.MarkDeleteScheduleDeleted(sales.FindDeleteSchedule("OLD"));

    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
    EXPECT_EQ(StoredIds("Sales"), std::vector<std::string>{"NEW"});
    EXPECT_EQ(StoredIds("Quiet"), std::vector<std::string>{"KEEP"});
    // A successful save drops deleted entries from memory and turns new ones into stored ones; OLD
    // is gone and NEW is left at index 0.
    ASSERT_EQ(sales.m_deleteSchedules.size(), 1u);
    EXPECT_EQ(sales.m_deleteSchedules[0].ID, "NEW");
    EXPECT_EQ(sales.m_deleteSchedules[0].status, DeleteScheduleStored);
}

// A blank, a leading digit, '&' and '@' cannot stand in an XML element name, so the save must
// carry these names in a form the load maps back to the same account.
TEST_F(ScheduledDeletingFileTest, AccountNamesThatAreNoXmlNamesRoundTrip)
{
    for (const std::string name : {"info box", "2nd", "R&D", "a@b"}) {
        AddScheduling(name).AddDeleteSchedule("ID-" + name, clock);
    }
    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
    // A fresh config with the same accounts, so every entry it holds can only have come from the
    // file.
    auto again = NewConfig();
    for (const std::string name : {"info box", "2nd", "R&D", "a@b"})
        ASSERT_TRUE(again->AddAccount(name).Ok());
    ASSERT_EQ(again->LoadScheduledDeletingXML(Context()), 1);
    for (const auto& account : again->m_accounts) {
        ASSERT_EQ(account->m_deleteSchedules.size(), 1u) << account->m_strName;
        EXPECT_EQ(account->m_deleteSchedules[0].ID, "ID-" + account->m_strName);
    }
}

TEST_F(ScheduledDeletingFileTest, FailedSaveKeepsTheFileAndTheStatuses)
{
    CAccounts& sales = AddScheduling("Sales");
    const std::string old = "<ScheduledDeleting><Sales><EMAIL ID=\"OLD\" DATE=\"d\"/></Sales></ScheduledDeleting>";
    testsupport::WriteFileText(FilePath(), old);
    ASSERT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    sales.AddDeleteSchedule("NEW", clock);
    // Index 0 is OLD, because loaded entries come before NEW, which was appended after the load.
    sales.MarkDeleteScheduleDeleted(0);
    {
        // The limit lives only inside these braces, so the later save runs without it.
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(config->SaveScheduledDeletingXML(Context()).Ok());
    }
    // The failed write leaves the old bytes in place, not a partly written file.
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), old);
    ASSERT_EQ(sales.m_deleteSchedules.size(), 2u);
    // Neither the deletion nor the addition counts as written, so the next save repeats both.
    EXPECT_EQ(sales.m_deleteSchedules[0].status, DeleteScheduleDeleted);
    EXPECT_EQ(sales.m_deleteSchedules[1].status, DeleteScheduleNew);

    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());  // the next save catches up
    EXPECT_EQ(StoredIds("Sales"), std::vector<std::string>{"NEW"});
}

// One row of the unusable-file table: the label names the test instance, and put creates the
// unusable thing at the given path.
struct UnusableScheduleFile {
    const char* label;
    std::function<void(const std::filesystem::path&)> put;
    // The fault after "the scheduled-deleting file <path>"; "PATH" stands for the path.
    std::string fault;
};

// Builds two rows whose content does not parse or has another root, and one row for each kind that
// NotAFiles lists. For those kinds the fault is " cannot be read: PATH" followed by the kind's
// reason, e.g. " is a FIFO, not a regular file".
std::vector<UnusableScheduleFile> UnusableScheduleFiles()
{
    std::vector<UnusableScheduleFile> cases{
        {"NotWellFormed",
         [](const std::filesystem::path& path) {
             testsupport::WriteFileText(path, "<ScheduledDeleting><Sales><EMAIL ID=\"KEPT");
         },
         " is damaged: XML Error: Code = 0x"},
        {"AnotherRoot",
         [](const std::filesystem::path& path) {
             testsupport::WriteFileText(path, "<Sorvane><Sales><EMAIL ID=\"KEPT\"/></Sales></Sorvane>");
         },
         " is damaged: the root element is not <ScheduledDeleting>"},
    };
    for (const testsupport::NotAFile& notAFile : testsupport::NotAFiles())
        cases.push_back({notAFile.label,
                         [kind = notAFile.kind](const std::filesystem::path& path) { testsupport::PutNotAFile(path, kind); },
                         std::string(" cannot be read: PATH") + notAFile.reason});
    return cases;
}

// What stands at the path: the bytes of a regular file, else its kind and a link's target.
std::string StateOf(const std::filesystem::path& path)
{
    // symlink_status does not follow a link, so a link, even a dangling one, is described by its
    // target and never read through.
    const auto status = std::filesystem::symlink_status(path);
    if (status.type() == std::filesystem::file_type::symlink)
        return "link to " + std::filesystem::read_symlink(path).string();
    if (status.type() == std::filesystem::file_type::regular)
        return testsupport::ReadFileText(path);
    // Any other kind is reduced to its enum number; this is enough to compare the state before and
    // after a save.
    return "type " + std::to_string(static_cast<int>(status.type()));
}

class ScheduledDeletingUnusable : public ScheduledDeletingFileTest,
                                  public testing::WithParamInterface<UnusableScheduleFile> {
protected:
    // Expands the table's fault, e.g. " cannot be read: PATH is a FIFO…" becomes "the
    // scheduled-deleting file <p> cannot be read: <p> is a FIFO…" with <p> the file path; only the
    // first PATH is replaced.
    std::string Fault() const
    {
        std::string fault = GetParam().fault;
        if (const auto at = fault.find("PATH"); at != std::string::npos)
            fault.replace(at, 4, FilePath());
        return "the scheduled-deleting file " + FilePath() + fault;
    }
};

// Fault guarded: a file that could not be parsed was replaced by one holding only the entries of
// the run (its own kept aside as a backup no run reads), so every mail it had scheduled stayed on
// its server for good; a FIFO held the run in open() and a link to /dev/zero grew its memory
// until the process died.
TEST_P(ScheduledDeletingUnusable, IsNamedLoadsNothingAndIsNeverReplaced)
{
    CAccounts& sales = AddScheduling("Sales");
    GetParam().put(FilePath());
    // Taken before any load or save, so the final comparison catches a replacement, a rewrite or a
    // changed link.
    const std::string before = StateOf(FilePath());

    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 0);
    // The snapshot is taken after the load, so anything the load itself creates is allowed; the
    // save must add nothing beyond it.
    const auto entries = testsupport::FolderEntries(data.Path());
    // rfind(…, 0) == 0 tests for a prefix, because the parser's fault goes on past the expected
    // text with its error code.
    EXPECT_EQ(config->m_scheduledDeletingFault.rfind(Fault(), 0), 0u) << config->m_scheduledDeletingFault;
    EXPECT_TRUE(sales.m_deleteSchedules.empty());
    sales.AddDeleteSchedule("NEW", clock);
    const auto saved = config->SaveScheduledDeletingXML(Context());
    ASSERT_FALSE(saved.Ok());
    // The save's error repeats the fault from the load and adds that the file is left alone.
    EXPECT_EQ(saved.Error().text, config->m_scheduledDeletingFault + "; it is left as it is");

    EXPECT_EQ(StateOf(FilePath()), before);
    EXPECT_EQ(testsupport::FolderEntries(data.Path()), entries);  // no backup, no temporary file
    EXPECT_NE(testsupport::LogText(data.Folder()).find(Fault()), std::string::npos);
}

// ByLabel names each instance after its row's label.
INSTANTIATE_TEST_SUITE_P(Table, ScheduledDeletingUnusable, testing::ValuesIn(UnusableScheduleFiles()),
                         testsupport::ByLabel());

// A file that was fine at load time but became a FIFO before the save is checked again at save
// time and refused.
TEST_F(ScheduledDeletingFileTest, AFileThatBecameUnusableSinceItsLoadIsNotReplacedEither)
{
    CAccounts& sales = AddScheduling("Sales");
    testsupport::WriteFileText(FilePath(), "<ScheduledDeleting/>");
    ASSERT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    EXPECT_EQ(config->m_scheduledDeletingFault, "");
    // The regular file is removed first so that the FIFO can take its place at the same path.
    std::filesystem::remove(FilePath());
    testsupport::PutNotAFile(FilePath(), testsupport::NotAFileKind::Fifo);
    sales.AddDeleteSchedule("NEW", clock);

    EXPECT_FALSE(config->SaveScheduledDeletingXML(Context()).Ok());
    EXPECT_EQ(config->m_scheduledDeletingFault,
              "the scheduled-deleting file " + FilePath() + " cannot be read: " + FilePath() +
                  " is a FIFO, not a regular file");
    // The FIFO is still there, so the save neither opened it for writing nor put a new file in its
    // place.
    EXPECT_TRUE(std::filesystem::is_fifo(FilePath()));
    EXPECT_EQ(sales.m_deleteSchedules[0].status, DeleteScheduleNew);  // written once the file is mended

    std::filesystem::remove(FilePath());
    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 0);  // missing: nothing to mend
    // The load clears the fault it had set, which lets the next save write again.
    EXPECT_EQ(config->m_scheduledDeletingFault, "");
    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
    EXPECT_EQ(StoredIds("Sales"), std::vector<std::string>{"NEW"});
}

// A file with two elements for one account (both forms of its name): the load reads the
// entries of both, so a deleted mail's entry must leave the element it stands in, and the
// save leaves one element for the account.
TEST_F(ScheduledDeletingFileTest, TwoElementsOfOneAccountAreMergedAndEmptiedAlike)
{
    // Three elements match Sales: the exact name, "SALES", which differs only in case, and a Name
    // attribute. The load takes 1 + 2 + 1 = 4 entries, with B1 standing twice.
    CAccounts& sales = AddScheduling("Sales");
    testsupport::WriteFileText(FilePath(),
                               "<ScheduledDeleting>"
                               "<Sales><EMAIL ID=\"A1\" DATE=\"d\"/></Sales>"
                               "<SALES><EMAIL ID=\"B1\" DATE=\"d\"/><EMAIL ID=\"B2\" DATE=\"d\"/></SALES>"
                               "<Sales_x Name=\"Sales\"><EMAIL ID=\"B1\" DATE=\"d\"/></Sales_x>"
                               "</ScheduledDeleting>");
    ASSERT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    ASSERT_EQ(sales.m_deleteSchedules.size(), 4u);
    // Only one of the two B1 entries is marked, yet the file check below expects no B1 at all.
    sales.MarkDeleteScheduleDeleted(sales.FindDeleteSchedule("B1"));

    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
    EXPECT_EQ(StoredIds("Sales"), (std::vector<std::string>{"A1", "B2"}));
    config::XmlDocument document;
    ASSERT_TRUE(document.Load(FilePath()).Ok());
    // The three elements have become one, so no copy of the account's entries is left behind in a
    // second element.
    EXPECT_EQ(document.Root("ScheduledDeleting").Children().size(), 1u);

    auto again = NewConfig();
    CAccounts& reloaded = *again->AddAccount("Sales").Value();
    ASSERT_EQ(again->LoadScheduledDeletingXML(Context()), 1);
    // -1 is what FindDeleteSchedule gives for an ID that is not held.
    EXPECT_EQ(reloaded.FindDeleteSchedule("B1"), -1);
}
