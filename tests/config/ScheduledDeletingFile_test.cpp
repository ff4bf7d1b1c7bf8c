#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"
#include "config/XmlDocument.h"

class ScheduledDeletingFileTest : public testsupport::ConfigFileTest {
protected:
    ScheduledDeletingFileTest() : config(NewConfig()) {}

    CAccounts& AddScheduling(const std::string& name)
    {
        CAccounts& account = *config->AddAccount(name).Value();
        account.usescheduleddeleting = 1;
        account.leavemail = 1;
        account.pull = 1;
        return account;
    }
    std::string FilePath() const { return data.Folder() + "TelmoraScheduledDeleting.xml"; }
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
    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    ASSERT_EQ(sales.m_deleteSchedules.size(), 1u);
    EXPECT_EQ(sales.m_deleteSchedules[0].ID, "A1");
    EXPECT_EQ(sales.m_deleteSchedules[0].date, "01.02.2026 10:00:00");
    EXPECT_EQ(sales.m_deleteSchedules[0].status, DeleteScheduleStored);
    ASSERT_EQ(info.m_deleteSchedules.size(), 1u);
    EXPECT_EQ(info.m_deleteSchedules[0].date, "");
    EXPECT_NE(testsupport::LogText(data.Folder()).find("Account Gone not found"), std::string::npos);

    EXPECT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    EXPECT_EQ(sales.m_deleteSchedules.size(), 2u);  // each load appends
}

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
    sales.AddDeleteSchedule("NEW", clock);
    sales.MarkDeleteScheduleDeleted(sales.FindDeleteSchedule("OLD"));

    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
    EXPECT_EQ(StoredIds("Sales"), std::vector<std::string>{"NEW"});
    EXPECT_EQ(StoredIds("Quiet"), std::vector<std::string>{"KEEP"});
    ASSERT_EQ(sales.m_deleteSchedules.size(), 1u);
    EXPECT_EQ(sales.m_deleteSchedules[0].ID, "NEW");
    EXPECT_EQ(sales.m_deleteSchedules[0].status, DeleteScheduleStored);
}

TEST_F(ScheduledDeletingFileTest, AccountNamesThatAreNoXmlNamesRoundTrip)
{
    for (const std::string name : {"info box", "2nd", "R&D", "a@b"}) {
        AddScheduling(name).AddDeleteSchedule("ID-" + name, clock);
    }
    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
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
    sales.MarkDeleteScheduleDeleted(0);
    {
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(config->SaveScheduledDeletingXML(Context()).Ok());
    }
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), old);
    ASSERT_EQ(sales.m_deleteSchedules.size(), 2u);
    EXPECT_EQ(sales.m_deleteSchedules[0].status, DeleteScheduleDeleted);
    EXPECT_EQ(sales.m_deleteSchedules[1].status, DeleteScheduleNew);

    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());  // the next save catches up
    EXPECT_EQ(StoredIds("Sales"), std::vector<std::string>{"NEW"});
}

TEST_F(ScheduledDeletingFileTest, UnparsableFileIsKeptAsBackupBeforeItIsReplaced)
{
    AddScheduling("Sales").AddDeleteSchedule("NEW", clock);
    testsupport::WriteFileText(FilePath(), "<ScheduledDeleting><Sales><EMAIL ID=\"LOST");
    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(data.Path() / "TelmoraScheduledDeleting_backup_2026-01-02_03-04-05.xml"),
              "<ScheduledDeleting><Sales><EMAIL ID=\"LOST");
    EXPECT_EQ(StoredIds("Sales"), std::vector<std::string>{"NEW"});
}

// A file with two elements for one account (both forms of its name): the load reads the
// entries of both, so a deleted mail's entry must leave the element it stands in, and the
// save leaves one element for the account.
TEST_F(ScheduledDeletingFileTest, TwoElementsOfOneAccountAreMergedAndEmptiedAlike)
{
    CAccounts& sales = AddScheduling("Sales");
    testsupport::WriteFileText(FilePath(),
                               "<ScheduledDeleting>"
                               "<Sales><EMAIL ID=\"A1\" DATE=\"d\"/></Sales>"
                               "<SALES><EMAIL ID=\"B1\" DATE=\"d\"/><EMAIL ID=\"B2\" DATE=\"d\"/></SALES>"
                               "<Sales_x Name=\"Sales\"><EMAIL ID=\"B1\" DATE=\"d\"/></Sales_x>"
                               "</ScheduledDeleting>");
    ASSERT_EQ(config->LoadScheduledDeletingXML(Context()), 1);
    ASSERT_EQ(sales.m_deleteSchedules.size(), 4u);
    sales.MarkDeleteScheduleDeleted(sales.FindDeleteSchedule("B1"));

    ASSERT_TRUE(config->SaveScheduledDeletingXML(Context()).Ok());
    EXPECT_EQ(StoredIds("Sales"), (std::vector<std::string>{"A1", "B2"}));
    config::XmlDocument document;
    ASSERT_TRUE(document.Load(FilePath()).Ok());
    EXPECT_EQ(document.Root("ScheduledDeleting").Children().size(), 1u);

    auto again = NewConfig();
    CAccounts& reloaded = *again->AddAccount("Sales").Value();
    ASSERT_EQ(again->LoadScheduledDeletingXML(Context()), 1);
    EXPECT_EQ(reloaded.FindDeleteSchedule("B1"), -1);
}
