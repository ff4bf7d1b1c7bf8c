#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/ConfigTestFiles.h"

class SpamListsFileTest : public testsupport::ConfigFileTest {
protected:
    std::string FilePath() const { return data.Folder() + "TelmoraSpamLists.xml"; }
};

namespace {

const char* const kSpamLists =
    "<Sorvane>"
    "<RegexList><REGEX EXPRESSION=\"^viagra.*$\"/><REGEX/><REGEX EXPRESSION=\"a&amp;b\"/></RegexList>"
    "<KeywordList><KEYWORD WORD=\"casino\"/><KEYWORD WORD=\"lottery\"/></KeywordList>"
    "<AttachmentList><GOOD TYPE=\"pdf\"/><BAD TYPE=\"exe\"/><GOOD TYPE=\"txt\"/><BAD TYPE=\"scr\"/></AttachmentList>"
    "</Sorvane>";

}  // namespace

TEST_F(SpamListsFileTest, LoadFillsTheFourListsInFileOrder)
{
    testsupport::WriteFileText(FilePath(), kSpamLists);
    auto config = NewConfig();
    config->m_regexList = {"stale"};
    ASSERT_EQ(config->LoadSpamListsXML("", Context()), 1);
    EXPECT_EQ(config->m_regexList, (std::vector<std::string>{"^viagra.*$", "a&b"}));
    EXPECT_EQ(config->m_keywordList, (std::vector<std::string>{"casino", "lottery"}));
    EXPECT_EQ(config->m_goodTypes, (std::vector<std::string>{"pdf", "txt"}));
    EXPECT_EQ(config->m_badTypes, (std::vector<std::string>{"exe", "scr"}));
}

TEST_F(SpamListsFileTest, LoadFromAnotherFolderAndMissingFile)
{
    auto config = NewConfig();
    EXPECT_EQ(config->LoadSpamListsXML("", Context()), 0);
    testsupport::WriteFileText(program.Folder() + "TelmoraSpamLists.xml",
                               "<Sorvane><KeywordList><KEYWORD WORD=\"only\"/></KeywordList></Sorvane>");
    ASSERT_EQ(config->LoadSpamListsXML(program.Folder(), Context()), 1);
    EXPECT_EQ(config->m_keywordList, std::vector<std::string>{"only"});
    EXPECT_TRUE(config->m_regexList.empty());
    EXPECT_TRUE(config->m_badTypes.empty());
}

TEST_F(SpamListsFileTest, SavingChangedAttachmentListsKeepsRegexAndKeywords)
{
    testsupport::WriteFileText(FilePath(), kSpamLists);
    auto config = NewConfig();
    ASSERT_EQ(config->LoadSpamListsXML("", Context()), 1);
    config->m_badTypes = {"exe"};
    config->m_goodTypes.push_back("doc");
    config->m_bAttachmentListsChanged = 1;
    ASSERT_TRUE(config->SaveSpamListsXML(Context()).Ok());
    EXPECT_EQ(config->m_bAttachmentListsChanged, 0);

    auto again = NewConfig();
    ASSERT_EQ(again->LoadSpamListsXML("", Context()), 1);
    EXPECT_EQ(again->m_regexList, config->m_regexList);
    EXPECT_EQ(again->m_keywordList, config->m_keywordList);
    EXPECT_EQ(again->m_goodTypes, (std::vector<std::string>{"pdf", "txt", "doc"}));
    EXPECT_EQ(again->m_badTypes, std::vector<std::string>{"exe"});
    EXPECT_NE(testsupport::ReadFileText(FilePath()).find("<REGEX />"), std::string::npos);  // kept as it was
}

TEST_F(SpamListsFileTest, FailedSaveKeepsTheFlagAndTheFile)
{
    testsupport::WriteFileText(FilePath(), kSpamLists);
    auto config = NewConfig();
    config->m_badTypes = {"bat"};
    config->m_bAttachmentListsChanged = 1;
    {
        testsupport::ScopedFileSizeLimit limit(16);
        EXPECT_FALSE(config->SaveSpamListsXML(Context()).Ok());
    }
    EXPECT_EQ(config->m_bAttachmentListsChanged, 1);
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), kSpamLists);
}

TEST_F(SpamListsFileTest, UnparsableFileIsKeptAsBackupBeforeItIsReplaced)
{
    const std::string broken = std::string(kSpamLists).substr(0, 80);
    testsupport::WriteFileText(FilePath(), broken);
    auto config = NewConfig();
    config->m_badTypes = {"exe"};
    config->m_bAttachmentListsChanged = 1;
    ASSERT_TRUE(config->SaveSpamListsXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(data.Path() / "TelmoraSpamLists_backup_2026-01-02_03-04-05.xml"), broken);
    auto again = NewConfig();
    ASSERT_EQ(again->LoadSpamListsXML("", Context()), 1);
    EXPECT_EQ(again->m_badTypes, std::vector<std::string>{"exe"});
}

TEST_F(SpamListsFileTest, SaveWithoutFileAndWithoutChangesWritesAnEmptyRoot)
{
    auto config = NewConfig();
    ASSERT_TRUE(config->SaveSpamListsXML(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(FilePath()), "<Sorvane />\n");
}
