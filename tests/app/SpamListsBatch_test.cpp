// The spam-lists file as the real sorvane10 meets it, against a real Dovecot and SMTP sink: a
// file that exists but cannot be read judges no mail. Mails whose attachments or routing rules
// need its lists wait in the queue byte for byte, over days and retries, and go whole once it is
// mended; accounts a MailNotPull rule on a list applies to are not received; the other mails go;
// every run ends with 7 and one line. A valid file, "<Sorvane/>" and a missing one work as before.
// Types are read as admins write them; an entry that is no type holds only the mails the
// attachment rule judges, while the file's other lists are used.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <soci/soci.h>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "config/RoutingTypes.h"
#include "statistics/SociBackends.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "util/CUtility.h"

namespace {

namespace fs = std::filesystem;
using apptest::ProcessResult;
using apptest::SorvaneRoot;

const std::string kPdfId = "00000000000000000000000000000A01";
const std::string kExeId = "00000000000000000000000000000A02";
const std::string kValidLists =
    "<Sorvane>\n  <AttachmentList>\n    <GOOD TYPE=\"pdf\"/>\n    <BAD TYPE=\"exe\"/>\n  </AttachmentList>\n</Sorvane>\n";

// Base64 in lines of 76 characters, each ended with CR LF.
std::string Base64Lines(const std::string& bytes)
{
    std::string lines = CUtility::Base64Encode(bytes, 0).bytes;
    if (!lines.ends_with("\r\n"))
        lines += "\r\n";
    return lines;
}

std::string Attachment(const std::string& name, const std::string& type, const std::string& bytes)
{
    return "From: Anna <anna@example.test>\r\nTo: inbox@example.test\r\nSubject: " + name +
           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\n"
           "Content-Type: text/plain\r\n\r\nsee attached\r\n--XX\r\nContent-Type: " + type + "; name=\"" + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name +
           "\"\r\n\r\n" + Base64Lines(bytes) + "--XX--\r\n";
}

std::string PdfBytes()
{
    std::string pdf = "%PDF-1.4\n";
    for (int i = 0; i < 4096; ++i)
        pdf += static_cast<char>(i * 7);
    return pdf + "\n%%EOF\n";
}

const std::string kPdfMail = Attachment("offer.pdf", "application/pdf", PdfBytes());
const std::string kExeMail = Attachment("tool.exe", "application/octet-stream", "MZ\x90\0\3\0\0\0tool");
const std::string kTextMail = "From: Bert <bert@example.test>\r\nTo: inbox@example.test\r\nSubject: text\r\n\r\nonly text\r\n";

// The account "sales" on a real Dovecot whose mails go to a real sink, attachments extracted.
class SpamListsBatch : public ::testing::Test {
protected:
    SpamListsBatch() { m_root.AddSalesToSink(m_config, ServerTypePop3, m_dovecot.Pop3Port(), m_sink.Port()); }

    void WriteConfiguration(int scanAllExceptGoods, int smtpPort = 0)
    {
        m_config.ExtractAttachments = 1;
        m_config.ScanAllExceptGoods = scanAllExceptGoods;
        if (smtpPort != 0)
            m_config.m_smtpServers[0].Port = smtpPort;
        m_root.WriteConfiguration(m_config);
        fs::create_directories(Spool());
    }

    std::string Spool() const { return m_root.DefaultDataFolder() + "sales/"; }
    std::string ListsFile() const { return m_root.DefaultDataFolder() + "TelmoraSpamLists.xml"; }
    void Queue(const std::string& id, const std::string& mail) const { testsupport::WriteFileText(Spool() + id + ".mail", mail); }

    // The spool's file names, sub-folders marked with a trailing '/'.
    std::vector<std::string> SpoolNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Spool()))
            names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }

    // The mails of the inbox the sink took, as they were taken.
    std::vector<std::string> Inbox(const testsupport::SmtpSink& sink) const
    {
        std::vector<std::string> contents;
        for (const testsupport::RecordedMail& mail : sink.Mails()) {
            EXPECT_EQ(mail.recipients, std::vector<std::string>{"inbox@example.test"}) << "a warning or a misrouted mail";
            contents.push_back(mail.content);
        }
        return contents;
    }

    std::string Line(const std::string& reasonStart) const
    {
        return "sorvane10: the spam-lists file " + ListsFile() + " cannot be read (" + reasonStart;
    }

    SorvaneRoot m_root;
    testsupport::DovecotServer m_dovecot{std::vector<testsupport::MailboxUser>{{"sales", "secret"}}};
    testsupport::SmtpSink m_sink;
    CMasterConfig m_config;
};

// Moves the file's (or a link's) times `by` into the past.
void Age(const std::string& path, std::chrono::hours by)
{
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
    const time_t then = status.st_mtime - std::chrono::duration_cast<std::chrono::seconds>(by).count();
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

struct UnreadableCase {
    const char* label;
    std::function<void(const std::string& path)> make;  // makes the file that cannot be read
    std::string reason;                                 // how the line's reason starts
    bool asServiceUser = false;                         // the run as the data folder's owner
};

class UnreadableLists : public SpamListsBatch,
                        public ::testing::WithParamInterface<std::tuple<UnreadableCase, int>> {};

}  // namespace

// Fault guarded: a spam-lists file that existed but could not be read was taken as empty lists
// with exit 0 and nothing said: with ScanAllExceptGoods on every attachment was taken out of the
// mails delivered (a PDF on the GOOD list among them), with it off a blocked .exe was delivered.
// Both mails now wait as they are, a text-only mail goes, and every run ends 7 with one line.
TEST_P(UnreadableLists, NoMailIsJudgedByListsThatAreNotThere)
{
    const auto& [c, scanAllExceptGoods] = GetParam();
    WriteConfiguration(scanAllExceptGoods);
    Queue(kPdfId, kPdfMail);
    Queue(kExeId, kExeMail);
    m_dovecot.DropMail("sales", kTextMail);
    std::optional<apptest::OtherUser> runAs;
    if (c.asServiceUser) {
        runAs = apptest::Nobody();
        apptest::GiveDataFolderTo(m_root, *runAs, true);
    }
    c.make(ListsFile());
    const std::string before = fs::is_regular_file(ListsFile()) ? testsupport::ReadFileText(ListsFile()) : "";
    std::string reason = c.reason;
    if (const auto at = reason.find("<path>"); at != std::string::npos)
        reason.replace(at, 6, ListsFile());

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const ProcessResult result = m_root.Run({}, SORVANE10_EXE, {}, runAs);
        EXPECT_EQ(result.exitCode, 7) << result.err;
        EXPECT_EQ(result.err.rfind(Line(reason), 0), 0u) << result.err;
        EXPECT_TRUE(result.err.ends_with("; 2 mails wait\n")) << result.err;
        EXPECT_EQ(apptest::CountOf(result.err, "\n"), 1u) << result.err;
        EXPECT_EQ(testsupport::ReadFileText(Spool() + kPdfId + ".mail"), kPdfMail);
        EXPECT_EQ(testsupport::ReadFileText(Spool() + kExeId + ".mail"), kExeMail);
    }
    std::vector<std::string> names = SpoolNames();
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".send"); }),
              1);
    EXPECT_EQ(Inbox(m_sink), std::vector<std::string>{kTextMail}) << "the text-only mail, whole";
    if (fs::is_regular_file(ListsFile())) {
        EXPECT_EQ(testsupport::ReadFileText(ListsFile()), before);
    }
    EXPECT_NE(m_root.LogText(LogKindSend).find("mail " + kPdfId + " waits, the attachment rule cannot judge it: "),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableLists,
    ::testing::Combine(
        ::testing::Values(
            UnreadableCase{"Cut", [](const std::string& path) { testsupport::WriteFileText(path, kValidLists.substr(0, 50)); },
                           "XML Error: "},
            UnreadableCase{"Binary",
                           [](const std::string& path) { testsupport::WriteFileText(path, std::string("\x1f\x8b\x08\0\0\0\0\0\x02\xff", 10)); },
                           "XML Error: "},
            UnreadableCase{"ZeroBytes", [](const std::string& path) { testsupport::WriteFileText(path, ""); },
                           "it is empty (0 bytes))"},
            UnreadableCase{"Folder", [](const std::string& path) { fs::create_directory(path); },
                           "it is a folder, not a regular file)"},
            UnreadableCase{"LinkToAMissingTarget",
                           [](const std::string& path) { fs::create_symlink("/nonexistent/TelmoraSpamLists.xml", path); },
                           "it is a link to /nonexistent/TelmoraSpamLists.xml, which does not exist)"},
            // Never opened for reading, so it cannot hold the run waiting for a writer.
            UnreadableCase{"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                           "it is a FIFO, not a regular file)"},
            UnreadableCase{"MisspeltAttribute",
                           [](const std::string& path) {
                               testsupport::WriteFileText(path, "<Sorvane><AttachmentList><GOOD Type=\"pdf\"/>"
                                                                "<BAD TYPE=\"exe\"/></AttachmentList></Sorvane>");
                           },
                           "<AttachmentList> entry 1, <GOOD Type=\"pdf\"/>, is not <GOOD TYPE=\"...\"/> or <BAD TYPE=\"...\"/>)"},
            UnreadableCase{"AnotherUsersFile",
                           [](const std::string& path) {
                               testsupport::WriteFileText(path, kValidLists);
                               ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
                               fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
                           },
                           "open(<path>): Permission denied)", true}),
        ::testing::Values(1, 0)),
    [](const ::testing::TestParamInfo<std::tuple<UnreadableCase, int>>& param) {
        return std::string(std::get<0>(param.param).label) + (std::get<1>(param.param) ? "_AllExceptGoods" : "_OnlyBads");
    });

// A mail queued and refused for now before the file broke waits over two days and more runs than
// the retry limit: it is never given up, its first refusal no longer counts (so a refusal after
// the file is mended keeps it once more), and it goes whole once the file can be read.
TEST_F(SpamListsBatch, AQueuedMailWaitsOverDaysAndRetriesThenGoesWhole)
{
    testsupport::SmtpSinkOptions greylisting;
    greylisting.refuseDataContaining = "offer.pdf";
    greylisting.refuseReply = "451 4.7.1 greylisted, try again later";
    testsupport::SmtpSink refusing(greylisting);
    WriteConfiguration(1, refusing.Port());
    testsupport::WriteFileText(ListsFile(), kValidLists);
    m_dovecot.DropMail("sales", kPdfMail);
    const ProcessResult queued = m_root.Run({});
    ASSERT_EQ(queued.exitCode, 0) << queued.err;
    std::vector<std::string> names = SpoolNames();
    ASSERT_EQ(names.size(), 2u) << "the mail and its record of the first refusal";
    const std::string mail = Spool() + names[0];
    const std::string record = Spool() + names[1];
    ASSERT_TRUE(mail.ends_with(".mail") && record.ends_with(".refused")) << names[0] << " " << names[1];
    Age(record, std::chrono::hours(48));

    testsupport::WriteFileText(ListsFile(), "");
    WriteConfiguration(1, m_sink.Port());
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("held run " + std::to_string(run + 1));
        if (run == 1)
            m_dovecot.DropMail("sales", kTextMail);
        const ProcessResult held = m_root.Run({});
        EXPECT_EQ(held.exitCode, 7);
        EXPECT_EQ(held.err, Line("it is empty (0 bytes)); 1 mail waits\n"));
        EXPECT_EQ(testsupport::ReadFileText(mail), kPdfMail);
        EXPECT_FALSE(fs::exists(record));
    }
    EXPECT_EQ(Inbox(m_sink), std::vector<std::string>{kTextMail});

    testsupport::WriteFileText(ListsFile(), kValidLists);
    WriteConfiguration(1, refusing.Port());
    const ProcessResult refusedAgain = m_root.Run({});
    EXPECT_EQ(refusedAgain.exitCode, 0) << refusedAgain.err;
    EXPECT_TRUE(fs::exists(mail)) << "kept for a day from this refusal, not given up";
    WriteConfiguration(1, m_sink.Port());
    const ProcessResult mended = m_root.Run({});
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_EQ(Inbox(m_sink), (std::vector<std::string>{kTextMail, kPdfMail}));
}

namespace {

// The retries the statistics database counts for the mail `id`.
int RetriesOf(const std::string& database, const std::string& id)
{
    soci::session session(*factory_sqlite3(), "db=\"" + database + "\"");
    int retries = -1;
    session << "SELECT NrOfRetries FROM PulledEmails WHERE File = :id", soci::use(id), soci::into(retries);
    return retries;
}

}  // namespace

// A mail refused for good before the file broke has used its one retry (smtpretries 1): another
// refusal would give it up. While the lists cannot be read it waits over more runs than that with
// no retry counted and no warning mail, and it goes whole once they can be read.
TEST_F(SpamListsBatch, AMailAtItsRetryLimitIsNeverGivenUpWhileItWaits)
{
    testsupport::SmtpSinkOptions refusingForGood;
    refusingForGood.refuseDataContaining = "offer.pdf";
    refusingForGood.refuseReply = "550 5.7.1 not accepted";
    testsupport::SmtpSink refusing(refusingForGood);
    const std::string database = apptest::UseNewSqliteDatabase(m_config, m_root);
    WriteConfiguration(1, refusing.Port());
    testsupport::WriteFileText(ListsFile(), kValidLists);
    m_dovecot.DropMail("sales", kPdfMail);
    const ProcessResult refused = m_root.Run({});
    ASSERT_EQ(refused.exitCode, 0) << refused.err;
    const std::vector<std::string> names = SpoolNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string id = names[0].substr(0, names[0].find('.'));
    ASSERT_EQ(names[0], id + ".mail");
    ASSERT_EQ(RetriesOf(database, id), 1);

    testsupport::WriteFileText(ListsFile(), "<Sorvane><AttachmentList><GOOD TYPE=\"pdf\"/><BAD Type=\"exe\"/>"
                                            "</AttachmentList></Sorvane>");
    WriteConfiguration(1, m_sink.Port());
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("held run " + std::to_string(run + 1));
        const ProcessResult held = m_root.Run({});
        EXPECT_EQ(held.exitCode, 7);
        EXPECT_EQ(held.err, Line("<AttachmentList> entry 2, <BAD Type=\"exe\"/>, is not <GOOD TYPE=\"...\"/> or "
                                 "<BAD TYPE=\"...\"/>); 1 mail waits\n"));
        EXPECT_EQ(SpoolNames(), names);
        EXPECT_EQ(testsupport::ReadFileText(Spool() + names[0]), kPdfMail);
        EXPECT_EQ(RetriesOf(database, id), 1);
    }
    EXPECT_EQ(m_sink.MailCount(), 0u) << "no warning mail";

    testsupport::WriteFileText(ListsFile(), kValidLists);
    const ProcessResult mended = m_root.Run({});
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_EQ(Inbox(m_sink), std::vector<std::string>{kPdfMail});
    EXPECT_EQ(SpoolNames(), std::vector<std::string>{id + ".send"});
}

namespace {

struct RuleCase {
    const char* label;
    int distribution;
    ConditionAttributeValue condition;
    std::string heldTail;          // the end of the line while the file cannot be read
    std::size_t onServerMeanwhile;  // the mails Dovecot holds meanwhile
};

class ListRule : public SpamListsBatch, public ::testing::WithParamInterface<RuleCase> {};

}  // namespace

// Fault guarded: a rule "sender does not contain a keyword of %LIST% -> quarantine" sent every
// mail to quarantine while the file could not be read. Its mail now waits in the queue; a rule
// that keeps mails on the server leaves the account unreceived. Both go as the lists say once
// the file is mended.
TEST_P(ListRule, HoldsItsMailsUntilTheListsCanBeRead)
{
    const RuleCase& c = GetParam();
    CMailRoutingTemplate routingTemplate;
    routingTemplate.TemplateID = "list";
    routingTemplate.DistributionType = c.distribution;
    m_config.m_routingTemplates = {routingTemplate};
    MailRoutingRule rule;
    rule.TemplateID = "list";
    rule.Active = 1;
    rule.Destination = "quarantine@example.test";
    rule.ConditionAttributeData = {c.condition};
    m_config.m_routingRules = {rule};
    m_config.ExtractAttachments = 0;
    m_root.WriteConfiguration(m_config);
    m_dovecot.DropMail("sales", kTextMail);
    testsupport::WriteFileText(ListsFile(), "<Sorvane><KeywordList><KEYWORD WORD=\"@example.test\">");

    for (int run = 0; run < 2; ++run) {
        const ProcessResult held = m_root.Run({});
        EXPECT_EQ(held.exitCode, 7);
        EXPECT_EQ(held.err.rfind(Line("XML Error: "), 0), 0u) << held.err;
        EXPECT_TRUE(held.err.ends_with(c.heldTail)) << held.err;
        EXPECT_EQ(apptest::CountOf(held.err, "\n"), 1u) << held.err;
        EXPECT_EQ(m_dovecot.MailCount("sales"), c.onServerMeanwhile);
    }
    EXPECT_EQ(m_sink.MailCount(), 0u);

    testsupport::WriteFileText(ListsFile(), "<Sorvane><KeywordList><KEYWORD WORD=\"@example.test\"/></KeywordList></Sorvane>");
    const ProcessResult mended = m_root.Run({});
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_EQ(Inbox(m_sink), std::vector<std::string>{kTextMail}) << "the sender holds a keyword: no quarantine";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ListRule,
    ::testing::Values(
        RuleCase{"QuarantineUnlessTheSenderHoldsAKeyword", MailOriginal, {MailFrom, Contains, 0, "%LIST%"},
                 "; 1 mail waits\n", 0},
        RuleCase{"LeaveOnTheServerWhenTheSubjectHoldsAKeyword", MailNotPull, {MailSubject, Contains, 1, "%list%"},
                 "; 0 mails wait; accounts not received: sales\n", 1}),
    testsupport::ByLabel());

namespace {

struct TodayCase {
    const char* label;
    std::string lists;  // the file's content; empty: no file
    bool pdfWhole;      // the PDF goes as it is (else it is taken out)
};

class AsToday : public SpamListsBatch, public ::testing::WithParamInterface<TodayCase> {};

}  // namespace

// A file that can be read works as before: a valid one decides by its lists, "<Sorvane/>" and a
// missing file mean no lists, which with ScanAllExceptGoods on takes out every attachment.
TEST_P(AsToday, AFileThatCanBeReadOrIsMissingWorksAsBefore)
{
    WriteConfiguration(1);
    if (!GetParam().lists.empty())
        testsupport::WriteFileText(ListsFile(), GetParam().lists);
    m_dovecot.DropMail("sales", kPdfMail);

    const ProcessResult run = m_root.Run({});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> inbox = Inbox(m_sink);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0] == kPdfMail, GetParam().pdfWhole);
    EXPECT_EQ(inbox[0].find(Base64Lines(PdfBytes()).substr(0, 76)) != std::string::npos, GetParam().pdfWhole);
}

INSTANTIATE_TEST_SUITE_P(Files, AsToday,
                         ::testing::Values(TodayCase{"Valid", kValidLists, true},
                                           TodayCase{"EmptyRoot", "<Sorvane/>\n", false},
                                           TodayCase{"Missing", "", false}),
                         testsupport::ByLabel());

namespace {

const std::string kZipMail = Attachment("files.zip", "application/zip", std::string("PK\3\4\x14\0\0\0files", 13));
const std::string kSetupBytes = "MZ setup.exe payload marker 7f3a9c, not to be delivered";
const std::string kSetupMail = Attachment("setup.exe", "application/octet-stream", kSetupBytes);
const std::string kExePayload = Base64Lines(kSetupBytes).substr(0, 40);

std::string ListsWithTypes(const std::string& entries)
{
    return "<Sorvane><KeywordList><KEYWORD WORD=\"bert@\"/></KeywordList><AttachmentList>" + entries +
           "</AttachmentList></Sorvane>";
}

class TypesAsWritten : public SpamListsBatch, public ::testing::WithParamInterface<int> {};

}  // namespace

// Fault guarded: types written as file patterns (".pdf", "*.zip", " exe", "..exe") matched no
// attachment: with ScanAllExceptGoods on every PDF and ZIP was taken out, with it off the .exe
// was delivered, each with exit 0. They are the types pdf, zip, exe and exe.
TEST_P(TypesAsWritten, JudgeAttachmentsAsMeant)
{
    WriteConfiguration(GetParam());
    testsupport::WriteFileText(ListsFile(), ListsWithTypes("<GOOD TYPE=\".pdf\"/><GOOD TYPE=\"*.zip\"/>"
                                                           "<BAD TYPE=\" exe\"/><BAD TYPE=\"..exe\"/>"));
    for (const std::string& mail : {kPdfMail, kZipMail, kSetupMail})
        m_dovecot.DropMail("sales", mail);

    const ProcessResult run = m_root.Run({});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> inbox = Inbox(m_sink);
    ASSERT_EQ(inbox.size(), 3u);
    EXPECT_EQ(std::count(inbox.begin(), inbox.end(), kPdfMail), 1) << "the PDF whole";
    EXPECT_EQ(std::count(inbox.begin(), inbox.end(), kZipMail), 1) << "the ZIP whole";
    for (const std::string& mail : inbox)
        EXPECT_EQ(mail.find(kExePayload), std::string::npos) << "the .exe taken out:\n" << mail;
}

INSTANTIATE_TEST_SUITE_P(Modes, TypesAsWritten, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param != 0 ? std::string("AllExceptGoods") : std::string("OnlyBads");
                         });

namespace {

struct NoTypeCase {
    const char* label;
    std::string entry;  // the TYPE of the third entry, which is no type
    std::string mend;
};

class EntryThatIsNoType : public SpamListsBatch, public ::testing::WithParamInterface<NoTypeCase> {
protected:
    // "the sender holds a keyword of %LIST%" sends the mail to quarantine instead.
    void RouteKeywordSendersToQuarantine()
    {
        CMailRoutingTemplate routingTemplate;
        routingTemplate.TemplateID = "list";
        routingTemplate.DistributionType = MailOriginal;
        m_config.m_routingTemplates = {routingTemplate};
        MailRoutingRule rule;
        rule.TemplateID = "list";
        rule.Active = 1;
        rule.Destination = "quarantine@example.test";
        rule.ConditionAttributeData = {{MailFrom, Contains, 1, "%LIST%"}};
        m_config.m_routingRules = {rule};
    }
};

}  // namespace

// Fault guarded: "*.*", "tar.gz", "pdf exe" and "exe,bat" blocked nothing, with exit 0 and
// nothing said. The mails the attachment rule judges now wait byte for byte, every run ends with
// 7 and one line naming the entry and its mend; the file's other lists work meanwhile (a %LIST%
// rule routes), and once the entry is mended the mails go as the lists say.
TEST_P(EntryThatIsNoType, HoldsTheAttachedMailsNamingTheEntryWhileTheOtherListsWork)
{
    const NoTypeCase& c = GetParam();
    RouteKeywordSendersToQuarantine();
    WriteConfiguration(0);
    testsupport::WriteFileText(ListsFile(), ListsWithTypes("<GOOD TYPE=\"pdf\"/><BAD TYPE=\"exe\"/><BAD TYPE=\"" +
                                                           c.entry + "\"/>"));
    Queue(kPdfId, kPdfMail);
    Queue(kExeId, kSetupMail);
    m_dovecot.DropMail("sales", kTextMail);
    const std::string line = "sorvane10: the attachment lists of the spam-lists file " + ListsFile() +
                             " cannot be used (<AttachmentList> entry 3, <BAD TYPE=\"" + c.entry + "\"/>: " + c.mend +
                             "); 2 mails wait\n";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const ProcessResult held = m_root.Run({});
        EXPECT_EQ(held.exitCode, 7);
        EXPECT_EQ(held.err, line);
        EXPECT_EQ(testsupport::ReadFileText(Spool() + kPdfId + ".mail"), kPdfMail);
        EXPECT_EQ(testsupport::ReadFileText(Spool() + kExeId + ".mail"), kSetupMail);
    }
    ASSERT_EQ(m_sink.MailCount(), 1u);
    EXPECT_EQ(m_sink.Mails()[0].recipients, std::vector<std::string>{"quarantine@example.test"})
        << "the text mail of bert@, routed by the keyword list";
    EXPECT_EQ(m_sink.Mails()[0].content, kTextMail);
    EXPECT_NE(m_root.LogText(LogKindSend).find("mail " + kExeId + " waits, the attachment rule cannot judge it: "
                                               "the attachment lists of the spam-lists file "),
              std::string::npos);

    testsupport::WriteFileText(ListsFile(), ListsWithTypes("<GOOD TYPE=\"pdf\"/><BAD TYPE=\"exe\"/><BAD TYPE=\"gz\"/>"));
    const ProcessResult mended = m_root.Run({});
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    const std::vector<testsupport::RecordedMail> mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), 3u);
    std::vector<std::string> delivered{mails[1].content, mails[2].content};
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), kPdfMail), 1) << "the PDF whole";
    for (const std::string& mail : delivered)
        EXPECT_EQ(mail.find(kExePayload), std::string::npos) << "the .exe taken out:\n" << mail;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryThatIsNoType,
    ::testing::Values(
        NoTypeCase{"AllTypes", "*.*",
                   "a type is the text after the last dot of a file name, written of letters, digits, '-', '_' or "
                   "'+', such as pdf"},
        NoTypeCase{"TwoEndings", "tar.gz", "a type is the text after the last dot of a file name, such as gz"},
        NoTypeCase{"TwoTypesWithABlank", "pdf exe", "an entry holds one type; give each type an entry of its own"},
        NoTypeCase{"TwoTypesWithAComma", "exe,bat", "an entry holds one type; give each type an entry of its own"}),
    testsupport::ByLabel());
