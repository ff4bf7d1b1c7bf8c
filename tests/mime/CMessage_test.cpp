/*
 * Tests how CMessage loads a mail from a file or from a text, using fixture mails from the source
 * tree. The MessageTest fixture gives each test a temporary folder, a logger writing into it and
 * the list of pre-parsed header names. LogText reads back whatever was logged, so a test can look
 * for a failure message. The parameterized suite checks the decoded subject, sender, recipients,
 * date, size and raw text of each fixture. The single tests cover the header list and its flags,
 * how file and text loads differ, the reset between loads, header folding, failed loads,
 * non-regular files, the part tree and an embedded NUL.
 */
#include "mime/CMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "logging/CLogging.h"
#include "testsupport/FileText.h"
#include "testsupport/NotAFile.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using kvSpamScanFramework::CMessage;
using kvSpamScanFramework::FoldHeaderLine;

namespace {

// Builds a fixture path below the root named by the environment variable, or below the current
// directory when it is unset; e.g. "simple.eml" with no variable gives
// "./tests/fixtures/mail/simple.eml".
std::string FixturePath(const std::string& name)
{
    const char* root = std::getenv("SORVANE_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fixtures/mail/" + name;
}

class MessageTest : public ::testing::Test {
protected:
    MessageTest()
    {
        // The logger writes below the temporary folder, so LogText can read back what a failed
        // load logged.
        m_log.Configure({m_dir.Folder(), 1, 4, "10.0", "test"});
    }

    std::string LogText() const
    {
        std::string text;
        // The Logs folder may not exist when nothing was logged, and iterating a missing directory
        // throws, so the check returns empty text instead.
        if (std::filesystem::exists(m_dir.Path() / "Logs"))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path() / "Logs"))
                if (entry.is_regular_file())
                    text += testsupport::ReadFileText(entry.path());
        return text;
    }

    // Declared before m_log, so the folder is constructed before the logger is configured into it
    // and destroyed only after the logger.
    testsupport::TempDir m_dir;
    CLogging m_log;
    // The enabled entries of the pre-parsed header list; "X-Rcpt-To" is matched ignoring case.
    const std::vector<std::string> m_preparsed{"TO", "CC", "x-rcpt-to"};
};

// One fixture file with the LoadFromFile return value and the decoded values it must give.
struct FileCase {
    const char* label;
    const char* file;
    int result;
    std::string subject;
    std::string from;
    std::string to;
    std::string date;
};

class MessageFileTest : public MessageTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(MessageFileTest, LoadsTheExpectedValues)
{
    const FileCase& c = GetParam();
    CMessage message(m_preparsed, m_log);
    EXPECT_EQ(message.LoadFromFile(FixturePath(c.file)), c.result);
    EXPECT_EQ(message.m_strSubject, c.subject);
    EXPECT_EQ(message.m_strFrom, c.from);
    EXPECT_EQ(message.m_strTo, c.to);
    // The date is compared only after a successful load; the failing case carries an empty date
    // that is never checked.
    if (c.result == 0) {
        EXPECT_EQ(message.m_strDate, c.date);
    }
    // Size and text are compared even for the case that returns -1, so a rejected mail still
    // records its full size and raw text.
    EXPECT_EQ(message.m_nSize, static_cast<int>(std::filesystem::file_size(FixturePath(c.file))));
    EXPECT_EQ(message.MailText(), testsupport::ReadFileText(FixturePath(c.file)));
}

// Shared by the CRLF and LF-only fixtures, which must decode to the same subject.
const std::string kSimpleSubject =
    "Quarterly figures for the sales team, with a subject line long enough to be folded twice when the header "
    "text is rebuilt by the parsed mail";

// "0-0-0 0:0:0" is the date text of mails whose date gives nothing; X-Sender fills in the sender
// in a file load; a mail with only X-Mailer is rejected, while one with only Return-Path is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MessageFileTest,
    ::testing::Values(
        FileCase{"Simple", "simple.eml", 0, kSimpleSubject, "Alice Example <alice@example.com>",
                 "Bob <bob@example.org>, carol@example.org", "2023-11-6 9:58:12"},
        FileCase{"LfOnlyParsesLikeCrLf", "lf-only.eml", 0, kSimpleSubject, "Alice Example <alice@example.com>",
                 "Bob <bob@example.org>, carol@example.org", "2023-11-6 9:58:12"},
        FileCase{"DateWithoutWeekday", "no-weekday-date.eml", 0, "no weekday", "a@example.com", "b@example.org",
                 "2023-11-6 9:58:12"},
        FileCase{"EncodedWords", "encoded.eml", 0, "Grüße aus Berlin", "Jörg Müller <joerg@example.com>",
                 "Bärbel <baerbel@example.org>", "2023-11-7 11:0:0"},
        FileCase{"OnlyXMailerIsInvalid", "only-xmailer.eml", -1, "", "", "", ""},
        FileCase{"OnlyReturnPathIsValid", "only-return-path.eml", 0, "", "", "", "0-0-0 0:0:0"},
        FileCase{"XSenderStandsInForFrom", "xsender.eml", 0, "", "sender@example.com", "b@example.org",
                 "0-0-0 0:0:0"},
        FileCase{"Recipients", "recipients.eml", 0, "recipients", "s@example.com", "one@example.org",
                 "2023-11-8 12:0:0"},
        FileCase{"NestedAttachments", "nested-attachments.eml", 0, "report with attachments",
                 "Alice <alice@example.com>", "bob@example.org", "2023-11-9 8:0:0"},
        FileCase{"NotMultipart", "not-multipart.eml", 0, "plain", "x@example.com", "y@example.org", "0-0-0 0:0:0"},
        FileCase{"ForwardedMail", "rfc822.eml", 0, "forwarded", "x@example.com", "y@example.org", "0-0-0 0:0:0"},
        FileCase{"Unterminated", "unterminated.eml", 0, "cut off", "x@example.com", "y@example.org",
                 "0-0-0 0:0:0"},
        FileCase{"TraversalNames", "traversal.eml", 0, "hostile names", "x@example.com", "y@example.org",
                 "0-0-0 0:0:0"},
        FileCase{"BadBase64", "bad-base64.eml", 0, "broken base64", "x@example.com", "y@example.org",
                 "0-0-0 0:0:0"}),
    testsupport::ByLabel());

// A file load lists every header in order with its preparsed flag and type value. The flag is 1
// only for names in m_preparsed, matched ignoring case, so Bcc stays 0. The ten entries include
// X-Custom but not Subject, Date or Message-ID.
TEST_F(MessageTest, FileLoadListsHeadersWithTheConfiguredRecipientFlags)
{
    CMessage message(m_preparsed, m_log);
    ASSERT_EQ(message.LoadFromFile(FixturePath("recipients.eml")), 0);
    std::vector<std::string> listed;
    for (const auto& header : message.m_headers)
        listed.push_back(header.name + "=" + std::to_string(header.preparsed) + "/" + std::to_string(header.type));
    const std::vector<std::string> expected{
        "Return-Path=0/400",  "Delivered-To=0/384", "X-Original-To=0/544", "From=0/4",
        "To=1/2",             "Cc=1/32",            "Bcc=0/16",            "X-RCPT-TO=1/256",
        "X-Telmora-RCPT=0/37", "X-Custom=0/1"};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(message.m_nHeaderCount, 10);
    EXPECT_EQ(message.m_strTelmoraAntispam, "score=1");
    EXPECT_EQ(message.m_strTelmoraRcpt, "");  // a file load leaves it to the header list
    EXPECT_EQ(message.m_strReturnPath, "<s@example.com>");
}

// A text load returns 1, not 0. It flags every listed header, lists Subject, Date and Message-ID
// but not X-Custom, fills the recipient value that a file load leaves empty, and leaves the return
// path, the rebuilt header text and the mail text empty.
TEST_F(MessageTest, TextLoadListsKnownHeadersAllFlagged)
{
    CMessage message(m_preparsed, m_log);
    std::string text = testsupport::ReadFileText(FixturePath("recipients.eml"));
    EXPECT_EQ(message.LoadFromString(text), 1);
    std::vector<std::string> listed;
    for (const auto& header : message.m_headers) {
        listed.push_back(header.name);
        EXPECT_EQ(header.preparsed, 1) << header.name;
    }
    const std::vector<std::string> expected{"Return-Path", "Delivered-To", "X-Original-To", "From", "To",
                                            "Cc", "Bcc", "X-RCPT-TO", "X-Telmora-RCPT", "Subject", "Date",
                                            "Message-ID"};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(message.m_strTelmoraRcpt, "five@example.org");
    EXPECT_EQ(message.m_strReturnPath, "");
    EXPECT_EQ(message.m_strHeaderText, "");
    EXPECT_EQ(message.MailText(), "");
    EXPECT_EQ(message.m_strDate, "2023-11-8 12:0:0");
}

// The X-Sender fallback for the sender happens only in a file load.
TEST_F(MessageTest, TextLoadHasNoXSenderFallback)
{
    CMessage message(m_preparsed, m_log);
    message.LoadFromString(testsupport::ReadFileText(FixturePath("xsender.eml")));
    EXPECT_EQ(message.m_strFrom, "");
}

// Attachments pushed in by the caller survive a new load, while every parsed value, the
// destinations and the header list are replaced; the second fixture leaves one header.
TEST_F(MessageTest, ANewLoadClearsEveryValueOfTheEarlierOneButKeepsAttachments)
{
    CMessage message(m_preparsed, m_log);
    message.m_attachments.push_back({"a.pdf", "pdf", "", 0, 1});
    ASSERT_EQ(message.LoadFromFile(FixturePath("recipients.eml")), 0);
    message.m_destinations.push_back({"x@example.org"});
    ASSERT_EQ(message.LoadFromFile(FixturePath("only-return-path.eml")), 0);
    EXPECT_EQ(message.m_strSubject, "");
    EXPECT_EQ(message.m_strFrom, "");
    EXPECT_EQ(message.m_strTelmoraAntispam, "");
    EXPECT_EQ(message.m_strMessageID, "");
    EXPECT_TRUE(message.m_destinations.empty());
    EXPECT_EQ(message.m_headers.size(), 1u);
    EXPECT_EQ(message.m_attachments.size(), 1u);

    // The second text load must clear the recipient value that the first one set.
    message.LoadFromString("X-Telmora-RCPT: r@example.org\r\n\r\n");
    message.LoadFromString("Subject: s\r\n\r\n");
    EXPECT_EQ(message.m_strTelmoraRcpt, "");
    EXPECT_EQ(message.m_strReturnPath, "");
}

// The header text is rebuilt from the parsed headers with CRLF line ends whatever the input used,
// so both fixtures give the same text; the long subject is folded with CRLF and a tab.
TEST_F(MessageTest, LfOnlyAndCrLfGiveTheSameHeaderText)
{
    CMessage crlf(m_preparsed, m_log);
    CMessage lf(m_preparsed, m_log);
    ASSERT_EQ(crlf.LoadFromFile(FixturePath("simple.eml")), 0);
    ASSERT_EQ(lf.LoadFromFile(FixturePath("lf-only.eml")), 0);
    EXPECT_EQ(lf.m_strHeaderText, crlf.m_strHeaderText);
    EXPECT_EQ(crlf.m_strHeaderText.substr(0, 35), "Return-Path: <alice@example.com>\r\nR");
    EXPECT_NE(crlf.m_strHeaderText.find("Subject: Quarterly figures for the sales team, with a subject line long enough\r\n\tto be"),
              std::string::npos);
}

// Traced cases: 70 bytes without a blank stay on one line. A blank at index 30 of a 71-byte value
// folds there. A first blank at index 80 is past the limit, so nothing folds. A blank at index 1
// doesn't fold either.
TEST(FoldHeaderLineTest, FoldsAtBlanksWithinSeventyCharacters)
{
    const std::string seventy(70, 'a');
    EXPECT_EQ(FoldHeaderLine("X", seventy), "X: " + seventy + "\r\n");
    const std::string withBlank = std::string(30, 'b') + " " + std::string(40, 'c');
    EXPECT_EQ(FoldHeaderLine("X", withBlank), "X: " + std::string(30, 'b') + "\r\n\t" + std::string(40, 'c') + "\r\n");
    const std::string noBlank = std::string(80, 'd') + " " + std::string(19, 'e');
    EXPECT_EQ(FoldHeaderLine("X", noBlank), "X: " + noBlank + "\r\n");
    const std::string blankAtOne = "a " + std::string(80, 'f');
    EXPECT_EQ(FoldHeaderLine("X", blankAtOne), "X: " + blankAtOne + "\r\n");
}

// A missing file and a mail whose fields are all empty both return -1, and each failure is logged;
// the double blank before "failed" is part of the logged text, and the load time is logged as
// well.
TEST_F(MessageTest, FailuresAreLoggedAndReturnMinusOne)
{
    CMessage message(m_preparsed, m_log);
    EXPECT_EQ(message.LoadFromFile((m_dir.Path() / "missing.mail").string()), -1);
    EXPECT_EQ(message.LoadFromFile(FixturePath("only-xmailer.eml")), -1);
    const std::string log = LogText();
    EXPECT_NE(log.find("CMessage Open mail file " + (m_dir.Path() / "missing.mail").string() + "  failed "),
              std::string::npos);
    EXPECT_NE(log.find("Invalid email all fields empty"), std::string::npos);
    EXPECT_NE(log.find("LoadFromFile time: "), std::string::npos);
}

// Fault guarded: a FIFO in a mail's place held the delivery in open() for good.
TEST_F(MessageTest, AMailFileThatIsNoRegularFileCannotBeReadAndNothingWaits)
{
    // Each kind from the support list is created at its own path. The load must return -1, and the
    // log must name the path twice, followed by that kind's reason.
    CMessage message(m_preparsed, m_log);
    for (const testsupport::NotAFile& notAFile : testsupport::NotAFiles()) {
        const std::string path = (m_dir.Path() / (std::string(notAFile.label) + ".mail")).string();
        testsupport::PutNotAFile(path, notAFile.kind);
        EXPECT_EQ(message.LoadFromFile(path), -1) << notAFile.label;
        EXPECT_NE(LogText().find("CMessage Open mail file " + path + "  failed " + path + notAFile.reason),
                  std::string::npos)
            << notAFile.label;
    }
}

// The root holds five parts, and its first part holds two more.
TEST_F(MessageTest, NestedPartsAreInTheTree)
{
    CMessage message(m_preparsed, m_log);
    ASSERT_EQ(message.LoadFromFile(FixturePath("nested-attachments.eml")), 0);
    ASSERT_EQ(message.m_pRootPart->m_children.size(), 5u);
    EXPECT_EQ(message.m_pRootPart->m_children[0]->m_children.size(), 2u);
}

TEST_F(MessageTest, NulInATextEndsIt)
{
    CMessage message(m_preparsed, m_log);
    // The explicit length 27 keeps the NUL and the 8 bytes after it in the string; only the 18
    // bytes before the NUL count as the mail, so the later Subject is never read.
    message.LoadFromString(std::string("Subject: a\r\n\r\nbody\0Subject: b", 27));
    EXPECT_EQ(message.m_strSubject, "a");
    EXPECT_EQ(message.m_nSize, 18);
}

}  // namespace
