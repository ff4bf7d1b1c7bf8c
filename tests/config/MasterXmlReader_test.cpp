/*
 * Tests of reading and saving the main configuration file. Version 10 and version 8 fixtures are
 * read through ReadFixture, or copied to the main file in the data folder and read from there.
 * Their values are checked one by one, then written with WriteMasterXml and read back to prove
 * that a round trip loses nothing. Other tests feed truncated, missing, unreadable, foreign-rooted
 * and hostile input. They check the load failure kind, the load error text and the log lines. They
 * also check that a file which did not load is copied or moved to a backup name, built from the
 * fixture's fixed clock, before a save can replace it.
 */
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "config/ConfigCompare.h"
#include "config/ConfigTestFiles.h"
#include "config/MasterXmlSections.h"
#include "config/XmlDocument.h"

using testsupport::ConfigFileTest;

namespace {

// Collects account names in m_accounts order, which is the order the reader kept them in, so a
// test can compare the whole list at once.
std::vector<std::string> AccountNames(const CMasterConfig& config)
{
    std::vector<std::string> names;
    for (const auto& account : config.m_accounts)
        names.push_back(account->m_strName);
    return names;
}

}  // namespace

// No additions: the subclass only gives these tests their own suite name over the shared fixture.
class MasterXmlTest : public ConfigFileTest {};

TEST_F(MasterXmlTest, Version10FileFillsEveryGlobalSetting)
{
    const auto config = ReadFixture("TelmoraSorvane-v10.xml");
    ASSERT_EQ(config->m_bLoaded, 1);
    EXPECT_EQ(config->m_loadFailure, CMasterConfig::LoadFailure::None);
    EXPECT_EQ(config->sorvaneVersion, "10.0.3.1");
    EXPECT_EQ(config->m_bPasswordsBase64, PasswordBase64);
    // Each row holds a field name, the value read and the value expected, so a failing check names
    // the field it concerns.
    struct { const char* name; int actual; int expected; } ints[] = {
        {"m_bArchive", config->m_bArchive, 1}, {"m_nArchivePeriod", config->m_nArchivePeriod, 2},
        {"m_nArchiveDeleteMode", config->m_nArchiveDeleteMode, 2}, {"m_bArchiveDelete", config->m_bArchiveDelete, 1},
        {"m_bArchiveDeleteOnly", config->m_bArchiveDeleteOnly, 1}, {"m_bLogArchive", config->m_bLogArchive, 1},
        {"m_nLogArchiveDeleteMode", config->m_nLogArchiveDeleteMode, 1},
        {"m_bLogArchiveDelete", config->m_bLogArchiveDelete, 1},
        {"m_bLogArchiveDeleteOnly", config->m_bLogArchiveDeleteOnly, 0}, {"UseDatabase", config->UseDatabase, 1},
        {"DatabaseType", config->DatabaseType, 2}, {"m_bWindowsAuth", config->m_bWindowsAuth, 0},
        {"Hyperlink", config->Hyperlink, 1}, {"CheckUpdates", config->CheckUpdates, 0},
        {"AutoUpdate", config->AutoUpdate, 1}, {"AutoResend", config->AutoResend, 1},
        {"PullDuplicates", config->PullDuplicates, 0}, {"ExtractAttachments", config->ExtractAttachments, 1},
        {"ScanAllExceptGoods", config->ScanAllExceptGoods, 0}, {"poptimeout", config->poptimeout, 45},
        {"connecttimeout", config->connecttimeout, 12}, {"smtptimeout", config->smtptimeout, 90},
        {"m_bShortenLog", config->m_bShortenLog, 1}, {"m_nShortenLogLength", config->m_nShortenLogLength, 2048},
        {"LogLevel", config->LogLevel, 4}, {"m_bMailSizeOn", config->m_bMailSizeOn, 1},
        {"m_nMailSizeKB", config->m_nMailSizeKB, 10240}, {"m_nMailSizeKBCopy", config->m_nMailSizeKBCopy, 10240},
        {"m_bMailLimitOn", config->m_bMailLimitOn, 1}, {"m_nMailLimit", config->m_nMailLimit, 250},
    };
    for (const auto& value : ints)
        EXPECT_EQ(value.actual, value.expected) << value.name;
    EXPECT_EQ(config->m_strArchiveFolder, "/srv/archive/mails");
    EXPECT_EQ(config->AccessDatabase, "/srv/stats/sorvane.mdb");
    EXPECT_EQ(config->SqlServerPassword, "dbpass");
    EXPECT_EQ(config->TaskPassword, "taskpass");
    EXPECT_EQ(config->datadir, "/srv/sorvane/");
    EXPECT_EQ(config->m_strMailSizeFrom, "08:00:00");
    EXPECT_EQ(config->CmdLineVirusCheck, "/usr/bin/clamdscan --no-summary");

    // The file's entries first, in file order, then the default headers it lacks.
    ASSERT_EQ(config->m_preparsed.size(), 13u);
    // Index 1 is the file's second entry, disabled there. Index 3 is a header of the file's own,
    // marked as no recipient header.
    EXPECT_EQ(config->m_preparsed[1].header, "CC");
    EXPECT_EQ(config->m_preparsed[1].enabled, 0);
    EXPECT_EQ(config->m_preparsed[3].header, "X-Custom");
    EXPECT_EQ(config->m_preparsed[3].isRecipientHeader, 0);
}

TEST_F(MasterXmlTest, Version10AccountsAndMembers)
{
    const auto config = ReadFixture("TelmoraSorvane-v10.xml");
    // "../escape" would be a spool folder outside the data folder: skipped, the others stay.
    ASSERT_EQ(AccountNames(*config), (std::vector<std::string>{"Sales", "info box"}));
    const CAccounts& sales = *config->m_accounts[0];
    EXPECT_EQ(sales.m_bDomainAccount, 1);
    EXPECT_EQ(sales.leavemail, 1);
    // Sales gives its spool folder outright, whereas info box below gets one derived from the data
    // folder.
    EXPECT_EQ(sales.datadir, "/srv/spool/Sales");
    EXPECT_EQ(sales.m_destinations, (std::vector<std::string>{"example.com", "example.org"}));
    EXPECT_EQ(sales.servertype, ServerTypeSimap);
    EXPECT_EQ(sales.m_bSSL, 1);
    EXPECT_EQ(sales.m_PWD, "secret");
    EXPECT_EQ(sales.port, 9993);
    EXPECT_EQ(sales.timeout, 120);
    EXPECT_EQ(sales.m_nSmtpServer, 1);
    EXPECT_EQ(sales.ADImportOnlyPrimary, 0);
    ASSERT_EQ(sales.m_members.size(), 2u);
    EXPECT_EQ(sales.m_members[0]->NAME, "Anna Berg");
    EXPECT_EQ(sales.m_members[1]->NAME, "bob@example.com");

    const CAccounts& info = *config->m_accounts[1];
    EXPECT_EQ(info.m_bDomainAccount, 0);
    EXPECT_EQ(info.pull, 0);  // "Pull" in other capitals
    EXPECT_EQ(info.port, 110);  // 70000 is no port
    EXPECT_EQ(info.timeout, 45);
    // An account without a spool folder of its own gets the data folder plus its name, the blank
    // included.
    EXPECT_EQ(info.datadir, data.Folder() + "info box");
}

TEST_F(MasterXmlTest, Version10ListsRoutingAndServers)
{
    const auto config = ReadFixture("TelmoraSorvane-v10.xml");
    // The lists form a chain through next. The file has one list, so next is null.
    ASSERT_NE(config->m_mailingLists, nullptr);
    EXPECT_EQ(config->m_mailingLists->name, "team@example.com");
    EXPECT_EQ(config->m_mailingLists->count, 2);
    EXPECT_EQ(config->m_mailingLists->next, nullptr);

    ASSERT_EQ(config->m_routingTemplates.size(), 3u);
    const CMailRoutingTemplate& first = config->m_routingTemplates[0];
    EXPECT_EQ(first.ConditionAttribute.size(), 2u);  // the one without Type is dropped
    const CMailRoutingTemplate& bare = config->m_routingTemplates[1];
    EXPECT_EQ(bare.Category, 0);
    EXPECT_EQ(bare.Active, 1);
    const CMailRoutingTemplate& plugin = config->m_routingTemplates[2];
    EXPECT_EQ(plugin.DistributionType, DistributionPlugin);
    EXPECT_EQ(plugin.m_strPluginName, "goodplugin");
    EXPECT_EQ(plugin.Active, 0);
    ASSERT_EQ(config->m_routingRules.size(), 2u);
    EXPECT_EQ(config->m_routingRules[1].Active, 0);
    EXPECT_EQ(config->m_routingRules[1].Category, 1);
    // The rule keeps %LIST% as literal text; the reader does not expand it.
    EXPECT_EQ(config->m_routingRules[0].ConditionAttributeData[0].Data, "%LIST%");

    ASSERT_EQ(config->m_smtpServers.size(), 2u);  // the element without Name is not added
    const CSMTPConfig& main = config->m_smtpServers[0];
    EXPECT_EQ(main.Port, 587);
    EXPECT_EQ(main.Pass, "relaypass");
    EXPECT_EQ(main.POP3, 0);
    EXPECT_EQ(main.smtpretries, 3);
    const CSMTPConfig& backup = config->m_smtpServers[1];
    EXPECT_EQ(backup.Port, 25);  // 99999 is no port
    EXPECT_EQ(backup.Timeout, 90);
    // A server element without an authentication method keeps SmtpAuthNotSet, which stays apart
    // from SmtpAuthNone.
    EXPECT_EQ(backup.AuthMethod, SmtpAuthNotSet);
}

TEST_F(MasterXmlTest, SmtpServerNeverInheritsTheCredentialsOfThePreviousElement)
{
    const auto config = ReadFixture("TelmoraSorvane-v10.xml");
    ASSERT_EQ(config->m_smtpServers.size(), 2u);
    // The second server element gives no user or password. The empty strings show that each
    // element starts from a fresh server instead of carrying over the one before.
    EXPECT_EQ(config->m_smtpServers[1].User, "");
    EXPECT_EQ(config->m_smtpServers[1].Pass, "");
}

TEST_F(MasterXmlTest, RoundTripKeepsEverySetting)
{
    const auto original = ReadFixture("TelmoraSorvane-v10.xml");
    const auto again = SaveAndReadBack(*original);
    testsupport::ExpectSameConfig(*original, *again);
    // rfind at position 0 checks that the saved version starts with "10.", whatever follows.
    EXPECT_EQ(again->sorvaneVersion.rfind("10.", 0), 0u);
}

TEST_F(MasterXmlTest, PinnedFingerprintsRoundTripAndAreWrittenOnlyWhenSet)
{
    // Two pin forms, a bare hexadecimal string for the account and a colon-separated one for the
    // server. Both must come back unchanged.
    const std::string accountPin = "3F8A0C5E9B7D21F4A6C8E0B2D4F6A8C0E2B4D6F8A0C2E4B6D8F0A2C4E6B8D0F2";
    const std::string serverPin =
        "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
    const auto original = ReadFixture("TelmoraSorvane-v10.xml");
    ASSERT_EQ(original->m_accounts.size(), 2u);
    ASSERT_EQ(original->m_smtpServers.size(), 2u);
    EXPECT_EQ(original->m_accounts[0]->m_strPinnedFingerprint, accountPin);
    EXPECT_EQ(original->m_accounts[1]->m_strPinnedFingerprint, "");
    EXPECT_EQ(original->m_smtpServers[0].m_strPinnedFingerprint, serverPin);
    EXPECT_EQ(original->m_smtpServers[1].m_strPinnedFingerprint, "");

    const auto again = SaveAndReadBack(*original);
    EXPECT_EQ(again->m_accounts[0]->m_strPinnedFingerprint, accountPin);
    EXPECT_EQ(again->m_smtpServers[0].m_strPinnedFingerprint, serverPin);

    // Reads the saved file itself to check where the pins went. The account pin is a child element
    // and the server pin an attribute, and both are absent for the entries without a pin.
    config::XmlDocument document;
    ASSERT_TRUE(document.Load(MainFile()).Ok());
    const config::XmlElement accounts = document.Root("sorvan").Child("accounts");
    EXPECT_EQ(accounts.Child("Sales").Child("PinnedFingerprint").Text(), accountPin);
    // The account "info box" is stored under the element name info_box, since a blank cannot stand
    // in an XML name.
    EXPECT_FALSE(accounts.Child("info_box").Child("PinnedFingerprint"));
    const auto servers = document.Root("sorvan").Child("SMTPServerList").Children("SMTPServer");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].Attribute("PinnedFingerprint"), serverPin);
    EXPECT_FALSE(servers[1].Attribute("PinnedFingerprint"));
}

TEST_F(MasterXmlTest, MembersKeepTheirNames)
{
    const auto original = ReadFixture("TelmoraSorvane-v10.xml");
    const auto again = SaveAndReadBack(*original);
    EXPECT_EQ(again->m_accounts[0]->m_members[0]->NAME, "Anna Berg");
}

TEST_F(MasterXmlTest, HostileAccountNamesSurviveASave)
{
    auto config = NewConfig();
    // The names have a leading blank, an inner blank, &, a leading digit, @, brackets, non-ASCII
    // letters and markup characters. Each must come back exactly and give the data folder plus the
    // name as spool folder.
    const std::vector<std::string> names = {" leading blank", "info box", "R&D", "2nd", "sales@example.com",
                                            "[x]", "Ünïcode", "a<b>\"c'"};
    for (const std::string& name : names)
        ASSERT_TRUE(config->AddAccount(name).Ok()) << name;
    const auto again = SaveAndReadBack(*config);

    config::XmlDocument document;
    ASSERT_TRUE(document.Load(MainFile()).Ok());
    EXPECT_EQ(AccountNames(*again), names);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(again->m_accounts[i]->datadir, data.Folder() + names[i]);
    // "2nd" is written as the element A2nd because an XML name cannot start with a digit, yet the
    // reread names above still equal the originals.
    EXPECT_TRUE(document.Root("sorvan").Child("accounts").Child("A2nd"));
    EXPECT_TRUE(document.Root("sorvan").Child("accounts").Child("info_box"));
}

TEST_F(MasterXmlTest, PreparsedHeaderThatIsNoXmlNameIsRefused)
{
    auto config = NewConfig();
    // A header containing a blank cannot be an element name, so the save must leave it out while
    // keeping the valid header beside it.
    config->m_preparsed.push_back({1, "Bad Header", 0});
    config->m_preparsed.push_back({1, "X-Good", 0});
    const auto again = SaveAndReadBack(*config);
    std::vector<std::string> headers;
    for (const CustomPreparsed& entry : again->m_preparsed)
        headers.push_back(entry.header);
    // Counts are checked instead of positions, because the reader also appends the default headers
    // after the file's own.
    EXPECT_EQ(std::count(headers.begin(), headers.end(), "Bad Header"), 0);
    EXPECT_EQ(std::count(headers.begin(), headers.end(), "X-Good"), 1);
}

TEST_F(MasterXmlTest, ShortKeysAreMappedForVersion10Texts)
{
    // The file gives the version and a single short key. The empty path makes ReadMasterXml read
    // the main file in the data folder set by NewConfig.
    testsupport::WriteFileText(MainFile(),
                               "<sorvan><sorvaneVersion>10.0</sorvaneVersion><preparsed xrcptto=\"false\"/></sorvan>");
    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    ASSERT_FALSE(config->m_preparsed.empty());
    // xrcptto is read as X-RCPT-TO and false turns it off. It comes first, followed by the 11
    // default headers the file does not name, 12 entries in all.
    EXPECT_EQ(config->m_preparsed[0].header, "X-RCPT-TO");
    EXPECT_EQ(config->m_preparsed[0].enabled, 0);
    EXPECT_EQ(config->m_preparsed.size(), 12u);
}

TEST_F(MasterXmlTest, ScheduledDeletingDaysComeInsideTheCalendar)
{
    struct Case {
        const char* text;
        int days;
    };
    // scheduleddeletingdays must end up between 0 and 36500. 100000 and the int maximum clamp to
    // 36500, -5 clamps to 0, and 36500 and 7 stay as given.
    for (const Case& c : {Case{"100000", 36500}, Case{"2147483647", 36500}, Case{"-5", 0}, Case{"36500", 36500},
                          Case{"7", 7}}) {
        // A fresh main file for each case, with one account holding only this value, read into a
        // new configuration.
        testsupport::WriteFileText(MainFile(), std::string("<sorvan><sorvaneVersion>10.0</sorvaneVersion><accounts>"
                                                           "<sales><scheduleddeletingdays>") +
                                                   c.text + "</scheduleddeletingdays></sales></accounts></sorvan>");
        auto config = NewConfig();
        config->ReadMasterXml("", Context());
        ASSERT_EQ(config->m_accounts.size(), 1u);
        EXPECT_EQ(config->m_accounts[0]->scheduleddeletingdays, c.days) << c.text;
        // The log folder is shared by all cases, so the search includes this case's own text. A
        // line is expected exactly when the stored number differs from the text: "100000" gives
        // 36500 and a line, "7" gives 7 and none.
        const bool logged = testsupport::LogText(data.Folder()).find(std::string("scheduleddeletingdays ") + c.text +
                                                                       " is outside 0 to 36500") != std::string::npos;
        EXPECT_EQ(logged, std::to_string(c.days) != c.text) << c.text;
    }
}

TEST_F(MasterXmlTest, TruncatedFileIsNotLoadedAndKeptBeforeASave)
{
    const std::string whole = testsupport::ReadFileText(testsupport::ConfigFixture("TelmoraSorvane-v10.xml"));
    // Cutting the fixture in half leaves unclosed elements, so the parse fails.
    const std::string truncated = whole.substr(0, whole.size() / 2);
    testsupport::WriteFileText(MainFile(), truncated);

    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    EXPECT_EQ(config->m_bLoaded, 0);
    EXPECT_EQ(config->m_loadFailure, CMasterConfig::LoadFailure::Unparsable);
    // The load error carries the parser's code and its line and character position.
    EXPECT_NE(config->m_strLoadError.find("XML Error: Code = 0x"), std::string::npos);
    EXPECT_NE(config->m_strLoadError.find("Source = Line : "), std::string::npos);
    EXPECT_NE(testsupport::LogText(data.Folder()).find("Error loading XML document for main config file"),
              std::string::npos);

    // The save succeeds, and before writing it kept the unparsed file unchanged under the backup
    // name made from the fixed clock.
    ASSERT_TRUE(config->WriteMasterXml(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(data.Path() / "TelmoraSorvane_backup_2026-01-02_03-04-05.xml"), truncated);
}

// Every failed load leaves its reason as the last load error, in the one "XML Error" form.
TEST_F(MasterXmlTest, MissingAndUnreadableFilesLeaveAnXmlErrorText)
{
    const struct {
        const char* label;
        bool folderInstead;  // a folder at the file's path cannot be read
        CMasterConfig::LoadFailure failure;
    } cases[] = {{"missing", false, CMasterConfig::LoadFailure::Missing},
                 {"unreadable", true, CMasterConfig::LoadFailure::Unreadable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // remove_all clears a file or a folder left by the previous case, so each case starts with
        // nothing at the main path.
        std::filesystem::remove_all(MainFile());
        if (c.folderInstead)
            std::filesystem::create_directory(MainFile());
        auto config = NewConfig();
        config->ReadMasterXml("", Context());
        EXPECT_EQ(config->m_bLoaded, 0);
        EXPECT_EQ(config->m_loadFailure, c.failure);
        // Both failures share this exact prefix, with code 0x0 and position 0, and give their
        // reason after "Description = ".
        EXPECT_EQ(config->m_strLoadError.rfind("XML Error: Code = 0x0 Source = Line : 0; Char : 0 Description = ", 0),
                  0u)
            << config->m_strLoadError;
        EXPECT_GT(config->m_strLoadError.size(), 66u);  // a reason follows
        EXPECT_EQ(config->m_strLoadError.back(), '\n');
        // The whole error text, trailing newline included, must also appear in the log.
        EXPECT_NE(testsupport::LogText(data.Folder()).find(config->m_strLoadError), std::string::npos);
    }
}

TEST_F(MasterXmlTest, RefusedAccountIsNotLostBySavingTheFileItCameFrom)
{
    const std::string old = testsupport::ReadFileText(testsupport::ConfigFixture("TelmoraSorvane-v10.xml"));
    testsupport::WriteFileText(MainFile(), old);
    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    ASSERT_EQ(config->m_bLoaded, 1);
    ASSERT_EQ(AccountNames(*config), (std::vector<std::string>{"Sales", "info box"}));  // "../escape" refused

    // The first save keeps the file as read, refused account included, under the backup name. It
    // then writes a main file without that account.
    ASSERT_TRUE(config->WriteMasterXml(Context()).Ok());
    const auto backup = data.Path() / "TelmoraSorvane_backup_2026-01-02_03-04-05.xml";
    EXPECT_EQ(testsupport::ReadFileText(backup), old);
    EXPECT_EQ(testsupport::ReadFileText(MainFile()).find("../escape"), std::string::npos);
    // Once kept, later saves need no further copy.
    ASSERT_TRUE(config->WriteMasterXml(Context()).Ok());
    // A second copy would have needed the "-2" name; its absence shows the file is kept only once.
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "TelmoraSorvane_backup_2026-01-02_03-04-05-2.xml"));
}

TEST_F(MasterXmlTest, FileThatThrewWhileBeingReadIsNotLoadedAndKeptBeforeASave)
{
    testsupport::WriteFileText(MainFile(), "<sorvan><poptimeout>77</poptimeout></sorvan>");
    auto config = NewConfig();
    // The lambda sets poptimeout and then throws, so the guard sees a read that stopped midway.
    config::ReadGuarded(*config, Context(), "TelmoraSorvane.xml", [&] {
        config->poptimeout = 77;
        throw std::runtime_error("out of memory");
    });
    EXPECT_EQ(config->m_bLoaded, 0);
    EXPECT_EQ(config->m_loadFailure, CMasterConfig::LoadFailure::Incomplete);
    EXPECT_EQ(config->poptimeout, 77);  // what was read stays
    EXPECT_NE(testsupport::LogText(data.Folder())
                  .find("Exception on loading XML document for main config file TelmoraSorvane.xml. please check "
                        "your config. "),
              std::string::npos);
    EXPECT_FALSE(config->BackupUnparsableMasterXml(Context()).Ok());  // not broken, only not read

    // Because the load counts as Incomplete, the save still keeps the original text under the
    // backup name first.
    ASSERT_TRUE(config->WriteMasterXml(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(data.Path() / "TelmoraSorvane_backup_2026-01-02_03-04-05.xml"),
              "<sorvan><poptimeout>77</poptimeout></sorvan>");
}

TEST_F(MasterXmlTest, MainFileWithAnotherRootIsNotLoadedAsEmptyAndKeptBeforeASave)
{
    // The root differs from sorvan only in capitals, and the reader must refuse it instead of
    // loading an empty configuration.
    const std::string foreign = "<Sorvane><poptimeout>77</poptimeout></Sorvane>";
    testsupport::WriteFileText(MainFile(), foreign);
    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    EXPECT_EQ(config->m_bLoaded, 0);
    EXPECT_EQ(config->m_loadFailure, CMasterConfig::LoadFailure::Unparsable);
    // The error names the root the reader expects.
    EXPECT_NE(config->m_strLoadError.find("<sorvan>"), std::string::npos);

    ASSERT_TRUE(config->WriteMasterXml(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(data.Path() / "TelmoraSorvane_backup_2026-01-02_03-04-05.xml"), foreign);
}

TEST_F(MasterXmlTest, UnparsableMainFileIsMovedToTheBackupName)
{
    testsupport::WriteFileText(MainFile(), "<sorvan><accounts>");
    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    // Unlike a save, this moves the file. Only the backup name is left afterwards, and the call
    // returns that path.
    auto moved = config->BackupUnparsableMasterXml(Context());
    ASSERT_TRUE(moved.Ok());
    EXPECT_EQ(moved.Value(), data.Folder() + "TelmoraSorvane_backup_2026-01-02_03-04-05.xml");
    EXPECT_FALSE(std::filesystem::exists(MainFile()));
}

TEST_F(MasterXmlTest, UnreadableMainFileIsNeverTakenForABrokenOne)
{
    std::filesystem::create_directory(MainFile());  // exists, but cannot be read as a file
    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    EXPECT_EQ(config->m_bLoaded, 0);
    EXPECT_EQ(config->m_loadFailure, CMasterConfig::LoadFailure::Unreadable);
    // Unreadable is not Unparsable, so nothing is moved and the folder stays where it was.
    EXPECT_FALSE(config->BackupUnparsableMasterXml(Context()).Ok());
    EXPECT_TRUE(std::filesystem::is_directory(MainFile()));
}

TEST_F(MasterXmlTest, FailedSaveIsReportedAndLeavesTheOldFile)
{
    const std::string old = testsupport::ReadFileText(testsupport::ConfigFixture("TelmoraSorvane-v10.xml"));
    testsupport::WriteFileText(MainFile(), old);
    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    ASSERT_EQ(config->m_bLoaded, 1);
    {
        // The limit holds only inside this block, and the save under it must report failure.
        testsupport::ScopedFileSizeLimit limit(64);
        EXPECT_FALSE(config->WriteMasterXml(Context()).Ok());
    }
    // The main file still holds the exact old text, so the failed save left no partial file in its
    // place.
    EXPECT_EQ(testsupport::ReadFileText(MainFile()), old);
}

TEST_F(MasterXmlTest, Version8FileIsReadByItsOwnRules)
{
    const auto config = ReadFixture("TelmoraSorvane-v8.xml");
    ASSERT_EQ(config->m_bLoaded, 1);
    // The version 8 delete modes map to the named constants, and the SQL password is taken as the
    // plain text the file gives.
    EXPECT_EQ(config->m_nArchiveDeleteMode, DeleteAfterArchiving);
    EXPECT_EQ(config->m_nLogArchiveDeleteMode, DeleteWithoutArchiving);
    EXPECT_EQ(config->SqlServerPassword, "plain-db-pass");
    EXPECT_EQ(config->m_bWindowsAuth, 1);
    EXPECT_EQ(config->CheckUpdates, 1);  // no such element in version 8
    EXPECT_EQ(config->LogLevel, 3);
    EXPECT_EQ(config->m_nMaxDeliveryRetries, 3);
    EXPECT_TRUE(config->m_pluginManager.m_settings.empty());
    // Windows paths fall back to the folders of this system.
    EXPECT_EQ(config->datadir, data.Folder());
    // With the Windows path unusable, the database falls back to sorvane.db in the data folder.
    EXPECT_EQ(config->AccessDatabase, config->m_strDataFolder + "sorvane.db");
    EXPECT_EQ(config->m_strArchiveFolder, data.Folder() + "Archives");
    EXPECT_EQ(config->m_strLogArchiveFolder, data.Folder() + "Archives");

    ASSERT_EQ(AccountNames(*config), (std::vector<std::string>{"Enabled", "Disabled"}));
    const CAccounts& enabled = *config->m_accounts[0];
    EXPECT_EQ(enabled.pull, 1);
    EXPECT_EQ(enabled.timeout, 30);  // version 8 has no account time-out
    EXPECT_EQ(enabled.port, 995);
    EXPECT_EQ(enabled.m_PWD, "secret");
    EXPECT_EQ(enabled.datadir, data.Folder() + "Enabled");
    EXPECT_EQ(config->m_accounts[1]->pull, 0);

    ASSERT_EQ(config->m_smtpServers.size(), 2u);
    const CSMTPConfig& first = config->m_smtpServers[0];
    EXPECT_EQ(first.AuthMethod, SmtpAuthNone);
    EXPECT_EQ(first.Pass, "firstpass");
    EXPECT_EQ(first.smtpretries, 3);
    EXPECT_EQ(first.sendfrompm, 1);
    EXPECT_EQ(first.POP3, 0);
    EXPECT_EQ(first.Timeout, 40);
    const CSMTPConfig& second = config->m_smtpServers[1];
    EXPECT_EQ(second.AuthMethod, SmtpAuthNotSet);
    EXPECT_EQ(second.User, "");  // never the first server's login
    EXPECT_EQ(second.Pass, "");
}

TEST_F(MasterXmlTest, Version8FileIsSavedInTheVersion10Form)
{
    const auto original = ReadFixture("TelmoraSorvane-v8.xml");
    const auto again = SaveAndReadBack(*original);
    testsupport::ExpectSameConfig(*original, *again);
    const std::string text = testsupport::ReadFileText(MainFile());
    // The version 10 form writes booleans as true, and the database password no longer appears as
    // plain text.
    EXPECT_NE(text.find("<pull>true</pull>"), std::string::npos);
    EXPECT_EQ(text.find("plain-db-pass"), std::string::npos);
}

// The sample configuration installed beside the program is what a new admin starts from: it
// must load as it stands, without a single log line beyond the reader's own, and hold what its
// comments promise.
TEST_F(MasterXmlTest, SampleConfigurationLoadsWithoutWarning)
{
    // The sample is read in place from the source folder given by the environment, or from "."
    // when that is unset.
    const char* source = std::getenv("SORVANE_TEST_SOURCE_DIR");
    const std::string sample = std::string(source != nullptr ? source : ".") + "/docs/TelmoraSorvane.sample.xml";
    auto config = NewConfig();
    config->ReadMasterXml(sample, Context());

    ASSERT_EQ(config->m_bLoaded, 1);
    EXPECT_EQ(AccountNames(*config), (std::vector<std::string>{"sales", "office"}));
    ASSERT_EQ(config->m_smtpServers.size(), 1U);
    EXPECT_EQ(config->m_smtpServers[0].Host, "mail.example.org");
    const CAccounts& sales = *config->m_accounts[0];
    const CAccounts& office = *config->m_accounts[1];
    EXPECT_EQ(sales.servertype, ServerTypeSpop3);
    EXPECT_EQ(sales.m_PWD, "secret");
    EXPECT_EQ(sales.m_nSmtpServer, 0);
    EXPECT_EQ(office.servertype, ServerTypeSimap);
    EXPECT_EQ(office.m_bDomainAccount, 1);
    EXPECT_EQ(office.m_members.size(), 2U);
    EXPECT_EQ(office.m_strPinnedFingerprint, "");

    // Every line but the log files' "#" headers: the reader's own line and nothing else.
    std::istringstream logged(testsupport::LogText(data.Folder()));
    std::vector<std::string> entries;
    for (std::string line; std::getline(logged, line);)
        if (!line.empty() && line.front() != '#')
            entries.push_back(line.substr(line.find("  ") + 2));
    // Exactly one entry: any warning the sample caused would add a second.
    EXPECT_EQ(entries, (std::vector<std::string>{"ReadMasterXml " + sample + " - loading sorvane config version 10"}));
}

// An admin who keeps the data folder in version control copies the commented sample and saves
// it once from the console. Fault guarded: the save wrote one line without a comment, so every
// later change showed as a change of the whole file.
TEST_F(MasterXmlTest, SampleSavedFromTheConsoleKeepsOneElementALineAndItsComments)
{
    const char* source = std::getenv("SORVANE_TEST_SOURCE_DIR");
    const std::string sample =
        testsupport::ReadFileText(std::string(source != nullptr ? source : ".") + "/docs/TelmoraSorvane.sample.xml");
    testsupport::WriteFileText(MainFile(), sample);
    auto config = NewConfig();
    config->ReadMasterXml("", Context());
    ASSERT_EQ(config->m_bLoaded, 1);

    const auto again = SaveAndReadBack(*config);
    testsupport::ExpectSameConfig(*config, *again);
    const std::string saved = testsupport::ReadFileText(MainFile());
    // One element a line: a tag follows another on a line only as the end tag of an empty text.
    for (size_t at = saved.find("><"); at != std::string::npos; at = saved.find("><", at + 1))
        EXPECT_EQ(saved[at + 2], '/') << saved.substr(saved.rfind('\n', at) + 1, 80);
    // A comment of the sample must stay on its own indented line, directly before the element it
    // describes.
    EXPECT_NE(saved.find("\n  <!-- Default time-outs in seconds of new accounts and SMTP servers. -->\n"
                         "  <poptimeout>60</poptimeout>\n"),
              std::string::npos)
        << saved;
    // Every comment of the sample, with its delimiters, must appear unchanged in the saved text.
    for (size_t at = sample.find("<!--"); at != std::string::npos; at = sample.find("<!--", at + 1)) {
        const std::string comment = sample.substr(at, sample.find("-->", at) + 3 - at);
        EXPECT_NE(saved.find(comment), std::string::npos) << comment;
    }

    // A second save of the reread configuration must give byte for byte the same file, so repeated
    // saves show no change.
    ASSERT_TRUE(again->WriteMasterXml(Context()).Ok());
    EXPECT_EQ(testsupport::ReadFileText(MainFile()), saved);
}
