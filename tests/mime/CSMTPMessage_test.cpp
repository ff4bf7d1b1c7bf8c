/*
 * Tests how CSMTPMessage builds an outgoing mail: parsing addresses and formatting display names,
 * refusing envelope addresses that contain line breaks, angle brackets or NUL, golden renderings
 * of whole mails, attachment errors that appear only at rendering time, and the separate header
 * helpers for Subject, folding and Date. Rendered joins GetHeader, the blank separator line and
 * every piece WriteBody hands to its callback into one string. Every golden test builds its
 * message with a fixed clock, so the Date line can be compared exactly.
 */
#include "mime/CSMTPMessage.h"

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

#include "net/CSMTPException.h"
#include "mime/SmtpHeaderText.h"
#include "testsupport/TempDir.h"
#include "util/CUtility.h"

using namespace kvEmailFramework;

namespace {

// 4 March 2025 is a Tuesday in winter time (+0100 in Europe/Berlin, the tests' zone).
const platform::FixedClock kWinter(platform::MakeLocalTime(2025, 3, 4, 9, 5, 1));

std::string Rendered(const CSMTPMessage& message)
{
    // The header ends with its own CRLF, so this adds the empty line that separates it from the
    // body.
    std::string content = message.GetHeader() + "\r\n";
    message.WriteBody([&content](std::string_view piece) { content += piece; });
    return content;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the test reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// A quoted name loses its quotes, blanks around the text are trimmed, a bracketed comment after
// the address becomes the name, a bare address gives an empty name, and "<>" is kept as the
// address itself.
TEST(CSMTPAddressParsing, NamesInQuotesAnglesAndRoundBrackets)
{
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"\"Anna Lind\" <anna@example.test>", "Anna Lind", "anna@example.test"},
        {"  Anna <anna@example.test>  ", "Anna", "anna@example.test"},
        {"anna@example.test (Anna Lind)", "Anna Lind", "anna@example.test"},
        {"anna@example.test", "", "anna@example.test"},
        {"<>", "", "<>"},
    };
    for (const Case& c : cases) {
        const CSMTPAddress address(c.text);
        EXPECT_EQ(address.m_sFriendlyName, c.name) << c.text;
        EXPECT_EQ(address.m_sEmailAddress, c.address) << c.text;
    }
}

// A plain name is quoted, a missing name leaves the bare address, and non-ASCII names become a
// base64 encoded word; names with CR, LF or quote marks are encoded whole, so no raw line break or
// extra header name reaches the output.
TEST(CSMTPAddressFormat, DisplayNamesAreQuotedOrEncodedNeverRaw)
{
    EXPECT_EQ(CSMTPAddress("Anna Lind", "a@x.test").Format(), "\"Anna Lind\" <a@x.test>");
    EXPECT_EQ(CSMTPAddress("", "a@x.test").Format(), "a@x.test");
    EXPECT_EQ(CSMTPAddress("J\xc3\xbcrgen", "j@x.test").Format(), "=?utf-8?B?SsO8cmdlbg==?= <j@x.test>");
    // A name that would smuggle a header line in is encoded as a whole.
    const std::string injected = CSMTPAddress("Eve\r\nBcc: victim@x.test", "e@x.test").Format();
    EXPECT_EQ(injected.find('\r'), std::string::npos);
    EXPECT_EQ(injected.find("Bcc:"), std::string::npos);
    EXPECT_EQ(CSMTPAddress("say \"hi\"", "a@x.test").Format().rfind("=?utf-8?B?", 0), 0u);
}

// An empty address passes; a CR, LF, either angle bracket or an embedded NUL anywhere in it fails.
TEST(CSMTPAddressSafety, EnvelopeAddressesWithLineBreaksOrBracketsAreRefused)
{
    EXPECT_TRUE(IsSafeEnvelopeAddress("anna@example.test"));
    EXPECT_TRUE(IsSafeEnvelopeAddress(""));
    for (const char* bad : {"a@x.test\r\nRCPT TO:<b@x.test>", "a@x.test\n", "a>@x.test", "<a@x.test", "a\r@x"})
        EXPECT_FALSE(IsSafeEnvelopeAddress(bad)) << bad;
    // The length 10 keeps the NUL inside the string rather than ending it there.
    EXPECT_FALSE(IsSafeEnvelopeAddress(std::string("a\0b@x.test", 10)));
}

// Recipients are joined by a comma and a CRLF-blank continuation. A name given in angle form gets
// quoted. The subject is always Q-encoded, with blanks as =20. A lone LF and a trailing lone CR in
// the body both become CRLF, and the leading dot is left as it is.
TEST(CSMTPMessageGolden, TextOnlyMailWithThreeRecipients)
{
    CSMTPMessage message(kWinter);
    message.m_From = CSMTPAddress("Sorvane Administrator", "admin@example.test");
    message.AddRecipient(CSMTPAddress("a@example.test"));
    message.AddRecipient(CSMTPAddress("Bert <b@example.test>"));
    message.AddRecipient(CSMTPAddress("c@example.test"));
    message.m_sSubject = "Mail delivery error";
    message.SetTextBody("Line 1\nLine 2\r\n.hidden\r");
    EXPECT_EQ(Rendered(message),
              "From: \"Sorvane Administrator\" <admin@example.test>\r\n"
              "To: a@example.test,\r\n \"Bert\" <b@example.test>,\r\n c@example.test\r\n"
              "Subject: =?utf-8?Q?Mail=20delivery=20error?=\r\n"
              "X-Mailer: Telmora Sorvane 10\r\n"
              "Content-Type: text/plain;\r\n\tcharset=utf-8\r\n"
              "Date: Tue, 4 Mar 2025 09:05:01 +0100\r\n"
              "\r\n"
              "Line 1\r\nLine 2\r\n.hidden\r\n");
}

// AddAttachments splits its list at ';' and ',' with surrounding blanks and returns 2. The mail
// becomes multipart/mixed with a MIME-Version line. The text goes first in quoted-printable, with
// its line break written as =0D=0A. "abc" becomes "YWJj", the empty file gets an empty body, and
// the closing "--B0--" has no CRLF after it.
TEST(CSMTPMessageGolden, TextFirstThenAttachmentsInTheOrderAdded)
{
    testsupport::TempDir folder;
    WriteFile(folder.Path() / "data.bin", "abc");
    WriteFile(folder.Path() / "empty.txt", "");
    CSMTPMessage message(kWinter);
    message.m_From = CSMTPAddress("Admin", "admin@example.test");
    message.AddRecipient(CSMTPAddress("a@example.test"));
    message.m_sSubject = "Report";
    message.SetTextBody("Line 1\nLine 2");
    EXPECT_EQ(message.AddAttachments((folder.Path() / "data.bin").string() + " ; ," +
                                     (folder.Path() / "empty.txt").string()),
              2);
    // Set after the parts exist, so the golden text has a known delimiter.
    message.m_RootPart.m_sBoundary = "B0";
    EXPECT_EQ(Rendered(message),
              "From: \"Admin\" <admin@example.test>\r\n"
              "To: a@example.test\r\n"
              "Subject: =?utf-8?Q?Report?=\r\n"
              "X-Mailer: Telmora Sorvane 10\r\n"
              "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B0\"\r\n"
              "Date: Tue, 4 Mar 2025 09:05:01 +0100\r\n"
              "\r\n"
              "This is a multi-part message in MIME format"
              "\r\n--B0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n"
              "\r\nLine 1=0D=0ALine 2"
              "\r\n\r\n--B0\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
              "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"data.bin\"\r\n"
              "\r\nYWJj"
              "\r\n\r\n--B0\r\nContent-Type: application/octet-stream; name=\"empty.txt\"\r\n"
              "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"empty.txt\"\r\n"
              "\r\n"
              "\r\n--B0--");
}

// Part order follows call order: an attachment added before the text puts the text second, and
// GetTextBody then returns the multipart preamble instead of the text.
TEST(CSMTPMessageGolden, AttachmentFirstPutsTheTextLast)
{
    testsupport::TempDir folder;
    WriteFile(folder.Path() / "a.txt", "x");
    CSMTPMessage message(kWinter);
    message.AddAttachments((folder.Path() / "a.txt").string());
    message.SetTextBody("text");
    ASSERT_EQ(message.m_RootPart.Children().size(), 2u);
    EXPECT_TRUE(message.m_RootPart.Children()[0].IsAttachment());
    EXPECT_EQ(message.m_RootPart.Children()[1].GetText(), "text");
    EXPECT_EQ(message.GetTextBody(), "This is a multi-part message in MIME format");
}

// A missing file is still counted when added; the error comes only at rendering, as a
// system-facility exception carrying ENOENT.
TEST(CSMTPMessageAttachments, MissingFileFailsOnlyWhenSentWithTheFileError)
{
    CSMTPMessage message(kWinter);
    EXPECT_EQ(message.AddAttachments("/nonexistent/folder/report.zip"), 1);
    try {
        Rendered(message);
        FAIL() << "rendering a missing attachment succeeded";
    } catch (const CSMTPException& failure) {
        EXPECT_EQ(failure.Facility(), kSMTPFacilitySystem);
        EXPECT_EQ(failure.Code(), ENOENT);
    }
}

TEST(CSMTPMessageAttachments, ReadErrorFailsTheMailInsteadOfSendingAnEmptyBody)
{
    testsupport::TempDir folder;
    CSMTPMessage message(kWinter);
    message.AddAttachments(folder.Path().string());  // a folder opens but cannot be read
    EXPECT_THROW(Rendered(message), CSMTPException);
}

// The pattern i * 7, cut to a char, runs through every byte value including NUL. Decoding the
// base64 body must give back all 300000 bytes.
TEST(CSMTPMessageAttachments, LargeFileIsReadToItsEnd)
{
    testsupport::TempDir folder;
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    WriteFile(folder.Path() / "big.bin", bytes);
    CSMTPBodyPart part;
    part.SetAttachment((folder.Path() / "big.bin").string());
    const std::string body = part.GetBody();
    EXPECT_EQ(CUtility::Base64Decode(body).bytes, bytes);
}

TEST(SubjectHeader, ShortSubjectIsOneWord)
{
    EXPECT_EQ(FormatSubjectHeader("Report", "iso-8859-1"), "Subject: =?iso-8859-1?Q?Report?=");
    EXPECT_EQ(FormatSubjectHeader("", "utf-8"), "Subject: =?utf-8?Q?" "?=");
}

// For each subject the test checks four things: every encoded word is at most 75 bytes, no word
// starts with a UTF-8 continuation byte, the decoded words joined together equal the subject, and
// every line is at most 76 bytes.
TEST(SubjectHeader, LongSubjectsBecomeWordsWithinTheLimitsWithoutSplittingCharacters)
{
    std::string umlauts;
    for (int i = 0; i < 40; ++i)
        umlauts += "\xc3\xa4";
    const struct {
        const char* label;
        std::string subject;
    } cases[] = {
        {"78 plain bytes", std::string(78, 's')},
        {"200 plain bytes", std::string(200, 'b')},
        {"two-byte characters", umlauts},
        {"three-byte characters", [] {
             std::string euros;
             for (int i = 0; i < 70; ++i)
                 euros += "\xe2\x82\xac";
             return euros;
         }()},
        {"mixed with blanks", "Warnung: Postfach \xc3\xbc" "bervoll \xe2\x80\x93 " + std::string(90, 'x') + " \xf0\x9f\x93\xa7 Ende"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string line = FormatSubjectHeader(c.subject, "utf-8");
        std::string decoded;
        std::size_t lineStart = 0;
        for (std::size_t at = line.find("=?"); at != std::string::npos; at = line.find("=?", at + 1)) {
            // The search for "?=" starts after the "?Q?" marker, so the '?' inside "=?utf-8?Q?" is
            // skipped; the +2 includes the closing pair.
            const std::size_t end = line.find("?=", line.find("?Q?", at) + 3) + 2;
            const std::string word = line.substr(at, end - at);
            EXPECT_LE(word.size(), 75u) << word;
            // Strips the 10-byte "=?utf-8?Q?" prefix and the 2-byte "?=" suffix; e.g. the 14-byte
            // word "=?utf-8?Q?ab?=" gives "ab".
            const std::string bytes = CUtility::QDecodeWord(word.substr(10, word.size() - 12));
            ASSERT_FALSE(bytes.empty());
            // A byte whose top two bits are 10 is a UTF-8 continuation byte, so the word would
            // start in the middle of a character.
            EXPECT_NE(static_cast<unsigned char>(bytes[0]) & 0xC0, 0x80) << "word starts inside a character: " << word;
            decoded += bytes;
            // The loop's at + 1 then resumes the search right after this word.
            at = end - 1;
        }
        EXPECT_EQ(decoded, c.subject);
        // Measures each segment between CRLFs, the last one included, and then moves lineStart
        // past the CRLF.
        for (std::size_t end = line.find("\r\n"); ; end = line.find("\r\n", lineStart)) {
            EXPECT_LE((end == std::string::npos ? line.size() : end) - lineStart, 76u);
            if (end == std::string::npos)
                break;
            lineStart = end + 2;
        }
    }
}

// CR and LF become =0D=0A and the blank becomes =20, so the whole value stays on one line inside
// one word.
TEST(SubjectHeader, LineBreaksInASubjectAreEncoded)
{
    const std::string line = FormatSubjectHeader("Hi\r\nBcc: victim@x.test", "utf-8");
    EXPECT_EQ(line, "Subject: =?utf-8?Q?Hi=0D=0ABcc:=20victim@x.test?=");
}

// 78 + 77 + 45 = 200: the first line holds 78 bytes, and each continuation holds 77 after its
// leading blank. A CR or LF in the input becomes a blank, so "a\r\nBcc" turns into "a  Bcc".
TEST(HeaderFolding, XMailerOf200BytesIsCutInto78And77AndTheRest)
{
    const std::string line(200, 'x');
    EXPECT_EQ(FoldHeaderLine(line),
              std::string(78, 'x') + "\r\n " + std::string(77, 'x') + "\r\n " + std::string(45, 'x'));
    EXPECT_EQ(FoldHeaderLine("X-Mailer: a\r\nBcc: b"), "X-Mailer: a  Bcc: b");
}

// The offset follows local summer or winter time: +0200 in July, +0100 in December.
TEST(DateHeader, CarriesTheLocalOffset)
{
    EXPECT_EQ(FormatDateHeader(platform::MakeLocalTime(2025, 7, 1, 10, 0, 0)), "Date: Tue, 1 Jul 2025 10:00:00 +0200\r\n");
    EXPECT_EQ(FormatDateHeader(platform::MakeLocalTime(2025, 12, 24, 23, 59, 59)),
              "Date: Wed, 24 Dec 2025 23:59:59 +0100\r\n");
}
