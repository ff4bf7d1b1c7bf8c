/*
 * Runs ExtractMailAttachments on mail files written into a temporary account folder and checks
 * everything a pass leaves behind. That means the files under Attachments named "<id>_<name>", the
 * secured copy that lacks the taken-out parts and ends with a notice, the attachments recorded on
 * the CMessage, and the log. The ExtractorTest fixture owns a CMasterConfig whose good and bad
 * type lists feed the settings through lambdas. It sends file calls through FaultyFileIo so single
 * writes, flushes or renames can fail. Parameterised suites cover mails with parts taken out,
 * mails left whole, parser limits, nameless parts and failing calls. Every pass must leave the
 * mail file byte for byte as it was.
 */
#include "mime/CAttachmentExtractor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "mime/AttachmentNotice.h"
#include "mime/CMessage.h"
#include "testsupport/FaultyFileIo.h"
#include "testsupport/FileText.h"
#include "testsupport/MimeShapes.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"
#include "util/CUtility.h"

using kvSpamScanFramework::CMessage;
using kvSpamScanFramework::ExtractionOutcome;
using kvSpamScanFramework::ExtractionResult;
namespace fs = std::filesystem;

namespace {

// Prefix shared by the mail file, every stored attachment and the secured copy's name.
const std::string kId = "0123456789ABCDEF0123456789ABCDEF";
// What an executable's content holds in these mails; it must reach no secured copy.
const std::string kPayload = "MZ-payload-of-setup";

// Fixture mails are read below the source folder the environment variable names, or below the
// working folder when it is unset.
std::string FixturePath(const std::string& name)
{
    const char* root = std::getenv("SORVANE_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fixtures/mail/" + name;
}

// Binary mode writes CR LF and every other byte exactly as given; the stream closes at the end of
// the statement.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

using testsupport::Base64Lines;
using testsupport::Multipart;
using testsupport::Part;
using testsupport::PythonMimeView;

// Adds fixed From, To, Subject and MIME-Version lines; root must bring the remaining header lines,
// the blank line and the body.
std::string Mail(const std::string& root)
{
    return "From: a@example.com\r\nTo: b@example.org\r\nSubject: shapes\r\nMIME-Version: 1.0\r\n" + root;
}

const std::string kText = Part("Content-Type: text/plain\r\n", "see attached");
// Named both in Content-Type and in Content-Disposition and sent in base64, so a stored file must
// hold the decoded kPayload.
const std::string kExe = Part("Content-Type: application/octet-stream; name=\"setup.exe\"\r\n"
                              "Content-Transfer-Encoding: base64\r\n"
                              "Content-Disposition: attachment; filename=\"setup.exe\"\r\n",
                              Base64Lines(kPayload));
const std::string kPdf = Part("Content-Type: application/pdf; name=\"offer.pdf\"\r\nContent-Transfer-Encoding: base64\r\n",
                              Base64Lines("%PDF-1.4 offer"));
// A forwarded mail holding the .exe.
const std::string kForwarded = Mail(Multipart("multipart/mixed", "in", {kText, kExe}));

// `levels` message/rfc822 parts, each carrying the next; the innermost carries `innermost`.
std::string NestedMessages(int levels, const std::string& innermost)
{
    // Builds from the inside out: level 0 wraps innermost, and each later level wraps the mail
    // built so far, so levels = 2 gives two message/rfc822 parts, one inside the other. Boundaries
    // n0, n1 and so on differ per level, so no inner part can close an outer one.
    std::string mail = innermost;
    for (int level = 0; level < levels; ++level)
        mail = Mail(Multipart("multipart/mixed", "n" + std::to_string(level),
                              {kText, Part("Content-Type: message/rfc822\r\n", mail)}));
    return mail;
}

class ExtractorTest : public ::testing::Test {
protected:
    // Logs go into the temporary folder, and the account folder exists before any mail is stored.
    // By default pdf and exe are both bad with ScanAllExceptGoods off, which the fixture-based
    // tests rely on.
    ExtractorTest()
    {
        m_log.Configure({m_dir.Folder(), 1, 4, "10.0", "test"});
        fs::create_directories(m_account->datadir);
        m_config.ScanAllExceptGoods = 0;
        m_config.m_badTypes = {"pdf", "exe"};
    }

    // The data folder is set before the account is added, so the account's datadir lies inside the
    // temporary folder.
    CAccounts* AddAccount()
    {
        m_config.m_strDataFolder = m_dir.Folder();
        return m_config.AddAccount("sales").Value();
    }

    // The lists <GOOD TYPE="pdf"/><BAD TYPE="exe"/>, with ScanAllExceptGoods off or on.
    void UseMode(bool scanAllExceptGoods)
    {
        // Replaces the default lists, in which pdf is also bad, with pdf as the only good type and
        // exe as the only bad one.
        m_config.ScanAllExceptGoods = scanAllExceptGoods ? 1 : 0;
        m_config.m_goodTypes = {"pdf"};
        m_config.m_badTypes = {"exe"};
    }

    // As the delivery fills them, from the configuration at the time of the pass.
    kvSpamScanFramework::ExtractionSettings Settings()
    {
        // The lambdas read m_config each time the rule asks, so list changes made after Settings()
        // still count. canJudgeTypes is left as ExtractionSettings sets it; tests that need
        // unusable lists set it to false themselves.
        kvSpamScanFramework::ExtractionSettings settings;
        settings.isGoodType = [this](std::string_view type) { return m_config.IsGoodAttachmentType(type); };
        settings.isBadType = [this](std::string_view type) { return m_config.IsBadAttachmentType(type); };
        settings.scanAllExceptGoods = m_config.ScanAllExceptGoods != 0;
        settings.accountFolder = m_account->datadir;
        // The name the pass tries first for the secured copy; when that file exists, the copy gets
        // "_2" before ".mail".
        settings.securedName = kId + "_secured.mail";
        settings.postmaster = m_config.NoticePostmaster();
        // Every file call of the pass goes through m_io, where a test can make one call fail.
        settings.fileIo = &m_io;
        return settings;
    }

    fs::path AccountFolder() const { return fs::path(m_account->datadir); }
    fs::path Attachments() const { return AccountFolder() / "Attachments"; }
    fs::path SecuredCopy() const { return AccountFolder() / (kId + "_secured.mail"); }

    std::string StoreMail(const std::string& fixture)
    {
        // Overwrites any earlier mail at the same path, so one test can store several fixtures one
        // after another.
        const fs::path path = AccountFolder() / (kId + ".mail");
        fs::copy_file(FixturePath(fixture), path, fs::copy_options::overwrite_existing);
        return path.string();
    }

    ExtractionOutcome ExtractMailAt(const std::string& path)
    {
        // The mail is read before and after the pass; a change fails the test, but the outcome is
        // still returned so its own checks run.
        m_mailPath = path;
        m_original = testsupport::ReadFileText(m_mailPath);
        const ExtractionOutcome outcome = kvSpamScanFramework::ExtractMailAttachments(Settings(), m_log, m_message, path);
        EXPECT_EQ(testsupport::ReadFileText(m_mailPath), m_original) << "the mail file must stay unchanged";
        return outcome;
    }

    ExtractionOutcome Extract(const std::string& fixture) { return ExtractMailAt(StoreMail(fixture)); }

    ExtractionOutcome ExtractText(const std::string& mail)
    {
        const fs::path path = AccountFolder() / (kId + ".mail");
        WriteFile(path, mail);
        return ExtractMailAt(path.string());
    }

    std::set<std::string> AttachmentFiles() const
    {
        // A missing Attachments folder gives an empty set, so a pass that never creates it counts
        // as storing nothing.
        std::set<std::string> names;
        if (fs::exists(Attachments()))
            for (const auto& entry : fs::directory_iterator(Attachments()))
                names.insert(entry.path().filename().string());
        return names;
    }

    // Nothing of a pass that did not finish is left: no file, no secured copy, nothing recorded.
    void ExpectNothingWritten(const ExtractionOutcome& outcome)
    {
        // The Attachments folder itself may remain, since it is removed from the listing, but it
        // must be empty, and the account folder must hold nothing but the mail.
        EXPECT_EQ(outcome.securedPath, "");
        EXPECT_TRUE(AttachmentFiles().empty());
        EXPECT_TRUE(m_message.m_attachments.empty());
        std::vector<std::string> entries = testsupport::FolderEntries(AccountFolder());
        std::erase(entries, "Attachments");
        EXPECT_EQ(entries, std::vector<std::string>{kId + ".mail"});
    }

    std::string LogText() const
    {
        // Reads every file below Logs, at any depth, so the checks do not depend on how the log
        // names or nests its files.
        std::string text;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path() / "Logs"))
            text += testsupport::ReadFileText(entry.path());
        return text;
    }

    testsupport::TempDir m_dir;
    CLogging m_log;
    CMasterConfig m_config;
    // Members start in declaration order, and AddAccount reads m_dir and writes m_config;
    // m_account must stay declared after both.
    CAccounts* m_account = AddAccount();
    // Declared after m_config and m_account, so the log it receives exists when it is built.
    CMessage m_message{{}, m_log};
    testsupport::FaultyFileIo m_io;
    std::string m_mailPath;
    std::string m_original;
};

std::string PdfBytes()
{
    // Every byte value from 0 to 255 between a PDF header and trailer, so a decode that drops or
    // changes any byte no longer matches. The report.pdf parts of nested-attachments.eml must
    // decode to exactly this.
    std::string pdf = "%PDF-1.4\n";
    for (int i = 0; i < 256; ++i)
        pdf += static_cast<char>(i);
    return pdf + "\n%%EOF\n";
}

// The secured copy's notice as a reader sees it: its quoted-printable lines decoded.
std::string NoticeOf(const std::string& copy)
{
    // The first "Removed Attachments" is in the copy's Subject, so the text decoded here runs from
    // that header to the end. Quoted-printable decoding rejoins soft-broken lines, so a long link
    // can be found whole.
    return CUtility::QPDecode(copy.substr(copy.find("Removed Attachments"))).bytes;
}

// nested-attachments.eml secured with pdf blocked: both PDF parts gone, the notice added.
const std::string kNestedSecuredView =
    "multipart/mixed  0\n"
    "multipart/alternative  0\n"
    "text/plain  0\n"
    "text/html  0\n"
    "image/png  0\n"
    "text/plain notes.txt 0\n"
    "message/rfc822  0\n"
    "text/plain  0\n";

TEST_F(ExtractorTest, BlockedTypeAmongAllowedOnesIsTakenOutOfANestedMail)
{
    // With the default lists both report.pdf parts are taken out. The text, html, png, notes.txt
    // and carried text-only mail stay, as kNestedSecuredView lists.
    const ExtractionOutcome outcome = Extract("nested-attachments.eml");
    ASSERT_EQ(outcome.result, ExtractionResult::Done);
    // Two attachments with one name: the second gets a number instead of replacing the first.
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_report.pdf", kId + "_report_2.pdf"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report.pdf")), PdfBytes());
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report_2.pdf")), PdfBytes());
    ASSERT_EQ(m_message.m_attachments.size(), 2u);
    EXPECT_EQ(m_message.m_attachments[0].name, "report.pdf");
    EXPECT_EQ(m_message.m_attachments[1].name, "report_2.pdf");
    EXPECT_EQ(m_message.m_attachments[0].extension, "pdf");
    EXPECT_EQ(m_message.m_attachments[0].extracted, 1);

    EXPECT_EQ(outcome.securedPath, SecuredCopy().string());
    EXPECT_EQ(PythonMimeView(SecuredCopy()), kNestedSecuredView);
    const std::string copy = testsupport::ReadFileText(SecuredCopy());
    EXPECT_EQ(copy.find("application/pdf"), std::string::npos);
    // The Subject of the secured copy carries the count of removed parts, here 2.
    EXPECT_NE(copy.find("Subject: Telmora Sorvane 10 Removed Attachments: (2 Items)\r\n"), std::string::npos);
    // A notice line is the stored name, " : ", a tab and the FileLink of the stored path in angle
    // brackets.
    EXPECT_NE(NoticeOf(copy).find("report_2.pdf : \t<" + kvSpamScanFramework::FileLink((Attachments() / (kId + "_report_2.pdf")).string()) + ">"),
              std::string::npos);
    // The copy ends with the outer boundary's closing delimiter, so the notice sits inside the
    // outer multipart.
    EXPECT_EQ(copy.substr(copy.size() - 13), "--outer-b--\r\n");
    // The notice part keeps the CR LF line ends of the mail it is added to.
    for (size_t lf = copy.find('\n'); lf != std::string::npos; lf = copy.find('\n', lf + 1))
        ASSERT_TRUE(lf > 0 && copy[lf - 1] == '\r') << "bare LF at " << lf;
    // A named part that is not taken out is logged by name.
    EXPECT_NE(LogText().find("Attachment found but not extracted notes.txt "), std::string::npos);
}

TEST_F(ExtractorTest, QuotedPrintableAndNamelessImageAreDecoded)
{
    // Only text and png are blocked here, so notes.txt and the nameless image go while both PDFs
    // stay.
    m_config.m_badTypes = {"txt", "PNG"};
    ASSERT_EQ(Extract("nested-attachments.eml").result, ExtractionResult::Done);
    EXPECT_EQ(AttachmentFiles(),
              (std::set<std::string>{kId + "_notes.txt", kId + "_unknown__image_LOGOEXAMPLECOM.PNG"}));
    // The part is stored decoded from quoted-printable, with its soft line break joined.
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_notes.txt")), "caf\xc3\xa9 line one continued\r\nline two");
    // The image has no name, so it is stored under one made from its type and Content-ID; only its
    // first four bytes are compared.
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_unknown__image_LOGOEXAMPLECOM.PNG")).substr(0, 4), "\x89PNG");
}

struct NamelessCase {
    const char* label;
    const char* header;  // the part's header lines
    const char* file;    // the name after "<id>_"
};

class ExtractorNamelessTest : public ExtractorTest, public ::testing::WithParamInterface<NamelessCase> {};

// A blocked part without a name gets the made-up "unknown..." name; the Content-ID joins it only
// when it is the line that ends the part header.
TEST_P(ExtractorNamelessTest, BlockedPartWithoutANameIsNamedFromTypeAndContentId)
{
    // Every type a case uses is on the bad list, so each single part is taken out. The mail wraps
    // it in a multipart with boundary b, and the base64 body must decode to "hello".
    m_config.m_badTypes = {"png", "pdf", "txt", "zip"};
    ASSERT_EQ(ExtractText(std::string("From: a@example.com\r\nMIME-Version: 1.0\r\n"
                                      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n") +
                          GetParam().header + "\r\naGVsbG8=\r\n--b--\r\n")
                  .result,
              ExtractionResult::Done);
    // Exactly one file must exist, under the name the case expects after "<id>_".
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_" + GetParam().file}));
    ASSERT_EQ(m_message.m_attachments.size(), 1u);
    EXPECT_EQ(m_message.m_attachments[0].name, GetParam().file);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_" + GetParam().file)), "hello");
}

// The Content-ID joins the name only when it is the header's last line. It is turned to upper case
// and its brackets, "@" and dots dropped, and each "/" becomes "_": "<a/../b@x>" gives "A__BX". An
// application part without Content-ID is named from its upper-cased type, and a text part without
// a name ends in ".txt". A given name wins over any Content-ID.
INSTANTIATE_TEST_SUITE_P(
    Parts, ExtractorNamelessTest,
    ::testing::Values(
        NamelessCase{"ImageContentIdLast",
                     "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <logo@x.org>\r\n",
                     "unknown__image_LOGOXORG.PNG"},
        NamelessCase{"ImageContentIdFirst",
                     "Content-ID: <logo@x.org>\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n",
                     "unknown__image.PNG"},
        NamelessCase{"ApplicationWithoutContentId",
                     "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n",
                     "unknown__APPLICATION.PDF"},
        NamelessCase{"DispositionWithoutName",
                     "Content-Type: text/plain\r\nContent-Disposition: attachment\r\n"
                     "Content-Transfer-Encoding: base64\r\nContent-ID: <n1@x>\r\n",
                     "unknown__text_N1X.txt"},
        NamelessCase{"NamedPartKeepsItsName",
                     "Content-Type: application/zip; name=\"data.zip\"\r\nContent-Transfer-Encoding: base64\r\n"
                     "Content-ID: <z@x>\r\n",
                     "data.zip"},
        NamelessCase{"SlashInContentIdStaysInTheName",
                     "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <a/../b@x>\r\n",
                     "unknown__image_A__BX.PNG"}),
    testsupport::ByLabel());

struct ShapeCase {
    const char* label;
    std::string mail;
    bool scanAllExceptGoods;
    std::map<std::string, std::string> files;  // stored name after "<id>_" -> content
    std::string view;                          // PythonMimeView of the secured copy
};

class ExtractorShapeTest : public ExtractorTest, public ::testing::WithParamInterface<ShapeCase> {};

// Every shape in which a mail carries a part the rule takes out: the part is stored (a message
// part whole, as its body stood in the mail), the secured copy lacks it, is well-formed MIME and
// ends with the notice; the payload is in no copy.
TEST_P(ExtractorShapeTest, TakesOutWhatTheRuleTakesOut)
{
    const ShapeCase& c = GetParam();
    // UseMode makes pdf good and only exe bad, so kPdf stays in every case here.
    UseMode(c.scanAllExceptGoods);
    const ExtractionOutcome outcome = ExtractText(c.mail);
    ASSERT_EQ(outcome.result, ExtractionResult::Done) << outcome.cause;
    std::set<std::string> expectedFiles;
    for (const auto& [name, content] : c.files) {
        expectedFiles.insert(kId + "_" + name);
        EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_" + name)), content) << name;
    }
    EXPECT_EQ(AttachmentFiles(), expectedFiles);
    ASSERT_EQ(outcome.securedPath, SecuredCopy().string());
    const std::string copy = testsupport::ReadFileText(SecuredCopy());
    // The payload is looked for both raw and as its first 16 base64 characters, so neither a
    // decoded nor an encoded copy of it may remain.
    EXPECT_EQ(copy.find(CUtility::Base64Encode(kPayload, 0).bytes.substr(0, 16)), std::string::npos);
    EXPECT_EQ(copy.find(kPayload), std::string::npos);
    // Besides lacking the parts, the copy must still parse as MIME in the shape the case gives,
    // ending with the notice.
    EXPECT_EQ(PythonMimeView(SecuredCopy()), c.view);
    EXPECT_EQ(m_message.m_attachments.size(), c.files.size());
}

// The notice as the view lists it: a message/rfc822 part carrying one text part.
const std::string kNotice = "message/rfc822  0\ntext/plain  0\n";

// An unnamed message part is stored as "message.eml", and a named one keeps its name with blanks
// turned into "_". Nine nested message/rfc822 levels are taken out unread, while eight are read
// and left (see the whole-mail suite). A root that is not multipart/mixed is wrapped in a new one
// with the notice beside it. A single-part root becomes a multipart/mixed holding only the notice.
// A signed root stays whole, with its signature, inside the wrapper.
INSTANTIATE_TEST_SUITE_P(
    Mails, ExtractorShapeTest,
    ::testing::Values(
        // A message part is judged by the mail it carries and taken out whole; its siblings are
        // judged as any part.
        ShapeCase{"MessagePartCarryingAnExe",
                  Mail(Multipart("multipart/mixed", "m", {kText, Part("Content-Type: message/rfc822\r\n", kForwarded), kPdf})),
                  false, {{"message.eml", kForwarded}}, "multipart/mixed  0\ntext/plain  0\napplication/pdf offer.pdf 0\n" + kNotice},
        ShapeCase{"NamedMessagePartBesideAPdfOnlyGoodsKept",
                  Mail(Multipart("multipart/mixed", "m",
                                 {kText, Part("Content-Type: message/rfc822; name=\"Fwd: offer.eml\"\r\n", kForwarded), kPdf})),
                  true, {{"Fwd:_offer.eml", kForwarded}}, "multipart/mixed  0\ntext/plain  0\napplication/pdf offer.pdf 0\n" + kNotice},
        ShapeCase{"Base64MessagePartIsReadDecoded",
                  Mail(Multipart("multipart/mixed", "m",
                                 {kText, Part("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: base64\r\n",
                                              Base64Lines(kForwarded))})),
                  false, {{"message.eml", kForwarded}}, "multipart/mixed  0\ntext/plain  0\n" + kNotice},
        // RFC 2046 5.1.5: a digest's part without Content-Type is a message/rfc822 part.
        ShapeCase{"DigestPartWithoutContentType",
                  Mail(Multipart("multipart/digest", "d", {Part("", kForwarded), Part("", Mail(kText))})), false,
                  {{"message.eml", kForwarded}}, "multipart/mixed  0\nmultipart/digest  0\nmessage/rfc822  0\ntext/plain  0\n" + kNotice},
        ShapeCase{"MessageNestedNineDeepIsTakenOutUnread",
                  Mail(Multipart("multipart/mixed", "m", {kText, Part("Content-Type: message/rfc822\r\n", NestedMessages(8, Mail(kText)))})),
                  false, {{"message.eml", NestedMessages(8, Mail(kText))}}, "multipart/mixed  0\ntext/plain  0\n" + kNotice},
        ShapeCase{"MessagePartial",
                  Mail(Multipart("multipart/mixed", "m",
                                 {kText, Part("Content-Type: message/partial; id=\"x@y\"; number=1; total=2\r\n", "fragment")})),
                  false, {{"message.eml", "fragment"}}, "multipart/mixed  0\ntext/plain  0\n" + kNotice},
        // A mail of one part with a name: the notice becomes its only part.
        ShapeCase{"OnePartWithAName",
                  Mail("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment; filename*=UTF-8''setup.exe\r\n\r\n" + Base64Lines(kPayload)),
                  false, {{"setup.exe", kPayload}}, "multipart/mixed  0\n" + kNotice},
        ShapeCase{"OnePartWithoutMimeVersion",
                  "From: a@example.com\r\nSubject: s\r\nContent-Disposition: attachment; filename=\"setup.exe\"\r\n\r\n" +
                      kPayload,
                  true, {{"setup.exe", kPayload}}, "multipart/mixed  0\n" + kNotice},
        ShapeCase{"MessageRoot",
                  "From: a@example.com\r\nMIME-Version: 1.0\r\nContent-Type: message/rfc822\r\n\r\n" + kForwarded, false,
                  {{"message.eml", kForwarded}}, "multipart/mixed  0\n" + kNotice},
        // A root that is no multipart/mixed is wrapped with the notice beside it.
        ShapeCase{"RelatedRootWrapped",
                  Mail(Multipart("multipart/related", "r", {Part("Content-Type: text/html\r\n", "<p>hi</p>"), kExe})),
                  false, {{"setup.exe", kPayload}}, "multipart/mixed  0\nmultipart/related  0\ntext/html  0\n" + kNotice},
        ShapeCase{"SignedRootKeepsItsSignature",
                  Mail(Multipart("multipart/signed; protocol=\"application/pgp-signature\"; micalg=pgp-sha256", "s",
                                 {Multipart("multipart/mixed", "c", {kText, kExe}),
                                  Part("Content-Type: application/pgp-signature; name=\"signature.asc\"\r\n",
                                       "-----BEGIN PGP SIGNATURE-----\r\nabc\r\n-----END PGP SIGNATURE-----")})),
                  true, {{"setup.exe", kPayload}},
                  "multipart/mixed  0\nmultipart/signed  0\nmultipart/mixed  0\ntext/plain  0\n"
                  "application/pgp-signature signature.asc 0\n" + kNotice},
        // Named parts are judged whatever their transfer encoding; an empty one is an empty file.
        ShapeCase{"NoTransferEncodingAndEmptyBody",
                  Mail(Multipart("multipart/mixed", "m",
                                 {kText, Part("Content-Type: application/x-msdownload; name=\"tool.exe\"\r\n", kPayload),
                                  Part("Content-Type: application/octet-stream; name=\"empty.exe\"\r\n"
                                       "Content-Transfer-Encoding: base64\r\n", "")})),
                  false, {{"tool.exe", kPayload}, {"empty.exe", ""}}, "multipart/mixed  0\ntext/plain  0\n" + kNotice},
        // With ScanAllExceptGoods on, the BAD list still judges parts sent as text.
        ShapeCase{"NamedTextPartOnTheBadList",
                  Mail(Multipart("multipart/mixed", "m", {kText, Part("Content-Type: text/plain; name=\"setup.exe\"\r\n", kPayload)})),
                  true, {{"setup.exe", kPayload}}, "multipart/mixed  0\ntext/plain  0\n" + kNotice}),
    testsupport::ByLabel());

struct WholeCase {
    const char* label;
    std::string mail;
};

class ExtractorWholeTest : public ExtractorTest, public ::testing::WithParamInterface<WholeCase> {};

// Mails that go as they are in both modes: no copy, no file, nothing recorded.
TEST_P(ExtractorWholeTest, LeavesNoCopyAndNoFileInEitherMode)
{
    for (const bool scanAllExceptGoods : {false, true}) {
        // Both modes run in one fixture; ExtractText writes the mail anew each time, and
        // ExpectNothingWritten checks the folder after each.
        SCOPED_TRACE(scanAllExceptGoods ? "ScanAllExceptGoods on" : "off");
        UseMode(scanAllExceptGoods);
        const ExtractionOutcome outcome = ExtractText(GetParam().mail);
        EXPECT_EQ(outcome.result, ExtractionResult::Done);
        ExpectNothingWritten(outcome);
    }
}

// These mails have no part the rule takes out: a nameless pdf, a calendar invite, PGP signatures
// and encryption, S/MIME, and message parts carrying text alone up to eight levels deep. An
// external-body part, whose only exe name is in a URL, is also left whole.
INSTANTIATE_TEST_SUITE_P(
    Mails, ExtractorWholeTest,
    ::testing::Values(
        WholeCase{"InlineTextMail", Mail("Content-Type: text/plain\r\nContent-Disposition: inline\r\n\r\nhello\r\n")},
        WholeCase{"NamelessOnePartPdf", Mail("Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                             Base64Lines("%PDF-1.4"))},
        WholeCase{"CalendarInvite",
                  Mail(Multipart("multipart/mixed", "m",
                                 {kText, Part("Content-Type: text/calendar; method=REQUEST; name=\"invite.ics\"\r\n"
                                              "Content-Disposition: attachment; filename=\"invite.ics\"\r\n",
                                              "BEGIN:VCALENDAR\r\nEND:VCALENDAR")}))},
        WholeCase{"PgpSigned",
                  Mail(Multipart("multipart/signed; protocol=\"application/pgp-signature\"", "s",
                                 {kText, Part("Content-Type: application/pgp-signature; name=\"signature.asc\"\r\n",
                                              "-----BEGIN PGP SIGNATURE-----")}))},
        WholeCase{"PgpEncrypted",
                  Mail(Multipart("multipart/encrypted; protocol=\"application/pgp-encrypted\"", "e",
                                 {Part("Content-Type: application/pgp-encrypted\r\n", "Version: 1"),
                                  Part("Content-Type: application/octet-stream; name=\"encrypted.asc\"\r\n",
                                       "-----BEGIN PGP MESSAGE-----")}))},
        WholeCase{"SmimeOnePart",
                  Mail("Content-Type: application/pkcs7-mime; smime-type=enveloped-data; name=\"smime.p7m\"\r\n"
                       "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"smime.p7m\"\r\n\r\n" +
                       Base64Lines("PKCS7"))},
        WholeCase{"MessagePartWithTextOnly", Mail(Multipart("multipart/mixed", "m", {kText, Part("Content-Type: message/rfc822\r\n", Mail(kText))}))},
        WholeCase{"MessageNestedEightDeep", Mail(Multipart("multipart/mixed", "m", {kText, Part("Content-Type: message/rfc822\r\n", NestedMessages(7, Mail(kText)))}))},
        WholeCase{"ExternalBody",
                  Mail(Multipart("multipart/mixed", "m",
                                 {kText, Part("Content-Type: message/external-body; access-type=URL; URL=\"http://x/setup.exe\"\r\n",
                                              "Content-Type: application/octet-stream\r\n\r\n")}))}),
    testsupport::ByLabel());

// Fault guarded: a one-part mail was copied whole whatever it was named.
TEST_F(ExtractorTest, NotMultipart)
{
    // With the mode on and the default lists, the single part a.pdf is taken out, though the mail
    // is no multipart.
    m_config.ScanAllExceptGoods = 1;
    const ExtractionOutcome outcome = Extract("not-multipart.eml");
    ASSERT_EQ(outcome.result, ExtractionResult::Done);
    EXPECT_EQ(AttachmentFiles(), std::set<std::string>{kId + "_a.pdf"});
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_a.pdf")), "%PDF-");
    const std::string copy = testsupport::ReadFileText(SecuredCopy());
    // The copy keeps the original headers in order, followed by a new multipart/mixed Content-Type
    // whose boundary parameter is folded onto the next line.
    EXPECT_EQ(copy.rfind("From: x@example.com\r\nTo: y@example.org\r\nSubject: plain\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed;\r\n\tboundary=\"", 0),
              0u)
        << copy;
    // The part's encoded body must not remain in the copy.
    EXPECT_EQ(copy.find("JVBERi0="), std::string::npos);
    EXPECT_EQ(PythonMimeView(SecuredCopy()), "multipart/mixed  0\n" + kNotice);
}

// Fault guarded: a message part abandoned the pass, so an .exe beside it (or inside it) went.
TEST_F(ExtractorTest, MessagePartIsJudgedAndItsSiblingsToo)
{
    m_config.m_badTypes = {"exe"};
    // The message part carries only a header and a line of text, and kExe follows it.
    const std::string mail =
        Mail(Multipart("multipart/mixed", "m", {kText, Part("Content-Type: message/rfc822\r\n", "From: x@y\r\n\r\nempty"), kExe}));
    ASSERT_EQ(ExtractText(mail).result, ExtractionResult::Done);
    // Only the exe is taken out; the message part is kept and its text still shows in the copy.
    EXPECT_EQ(AttachmentFiles(), std::set<std::string>{kId + "_setup.exe"});
    EXPECT_EQ(PythonMimeView(SecuredCopy()), "multipart/mixed  0\ntext/plain  0\nmessage/rfc822  0\ntext/plain  0\n" + kNotice);
    // A forwarded mail of text alone is no attachment.
    const ExtractionOutcome forwarded = Extract("rfc822.eml");
    EXPECT_EQ(forwarded.result, ExtractionResult::Done);
    EXPECT_EQ(forwarded.securedPath, "");
}

// Fault guarded: the 1 001st part of one name ran out of name tries and the mail went whole.
TEST_F(ExtractorTest, EverySameNamedPartGetsItsOwnFile)
{
    m_config.m_badTypes = {"exe"};
    // 1001 copies of kExe, all named setup.exe, follow one text part.
    std::vector<std::string> parts(1001, kExe);
    parts.insert(parts.begin(), kText);
    ASSERT_EQ(ExtractText(Mail(Multipart("multipart/mixed", "m", parts))).result, ExtractionResult::Done);
    const std::set<std::string> files = AttachmentFiles();
    // The first part keeps its name, and the nth gets "_n" before the extension, up to
    // setup_1001.exe, so 1001 files.
    EXPECT_EQ(files.size(), 1001u);
    EXPECT_EQ(files.count(kId + "_setup.exe") + files.count(kId + "_setup_1001.exe"), 2u);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_setup_1001.exe")), kPayload);
    EXPECT_EQ(PythonMimeView(SecuredCopy()), "multipart/mixed  0\ntext/plain  0\n" + kNotice);
}

struct LimitCase {
    const char* label;
    std::string mail;
    std::string cause;
};

class ExtractorLimitTest : public ExtractorTest, public ::testing::WithParamInterface<LimitCase> {};

std::string NestedMultiparts(int levels)
{
    // Wraps kExe in levels multipart/mixed layers, with boundaries l0, l1 and so on; 33 is one
    // past the 32 levels the cause names.
    std::string body = kExe;
    for (int level = 0; level < levels; ++level)
        body = Multipart("multipart/mixed", "l" + std::to_string(level), {body});
    return Mail(body);
}

// Fault guarded: parts past the parser's limits were never judged, and the mail went whole.
TEST_P(ExtractorLimitTest, MailPastTheParsersLimitsIsNotJudgedAtAll)
{
    m_config.m_badTypes = {"exe"};
    const ExtractionOutcome outcome = ExtractText(GetParam().mail);
    // Past a limit the pass gives PastLimit with a cause naming that limit, and writes nothing at
    // all.
    EXPECT_EQ(outcome.result, ExtractionResult::PastLimit);
    EXPECT_EQ(outcome.cause, GetParam().cause);
    ExpectNothingWritten(outcome);
}

// Parts of carried mails add up: two message parts with 6000 text parts each pass 10000 though
// neither does alone. A 17000-byte parameter placed before the filename pushes the
// Content-Disposition value past 16383 bytes.
INSTANTIATE_TEST_SUITE_P(
    Limits, ExtractorLimitTest,
    ::testing::Values(
        LimitCase{"ThirtyThreeNestedMultiparts", NestedMultiparts(33), "more than 32 nested multipart levels"},
        LimitCase{"TenThousandAndOneParts",
                  Mail(Multipart("multipart/mixed", "m", std::vector<std::string>(10000, kText))),
                  "more than 10000 parts"},
        LimitCase{"LongParameterBeforeTheFileName",
                  Mail(Multipart("multipart/mixed", "m",
                                 {kText, Part("Content-Type: application/octet-stream\r\nContent-Disposition: attachment; x=\"" +
                                                  std::string(17000, 'x') + "\"; filename=\"setup.exe\"\r\n",
                                              kPayload)})),
                  "a Content-Disposition value longer than 16383 bytes"},
        LimitCase{"PartsOfCarriedMailsCount",
                  Mail(Multipart("multipart/mixed", "m",
                                 {Part("Content-Type: message/rfc822\r\n", Mail(Multipart("multipart/mixed", "i",
                                                                                           std::vector<std::string>(6000, kText)))),
                                  Part("Content-Type: message/rfc822\r\n", Mail(Multipart("multipart/mixed", "j",
                                                                                           std::vector<std::string>(6000, kText))))})),
                  "more than 10000 parts"}),
    testsupport::ByLabel());

// The notice names each file by its name and links it by its path, %-escaped: a data folder
// with blanks and a name with an umlaut stay one link a reader can open.
TEST_F(ExtractorTest, NoticeLinksTheStoredFile)
{
    // The data folder gets a path with blanks; the notice link must %-escape them as %20, and the
    // name's non-ASCII bytes as %XX.
    m_account->datadir = (m_dir.Path() / "Telmora Sorvane 10" / "sales").string();
    fs::create_directories(m_account->datadir);
    m_config.m_badTypes = {"exe"};
    const std::string mail = Mail(Multipart(
        "multipart/mixed", "m",
        {kText, Part("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                     "Content-Disposition: attachment; filename*=UTF-8''Rechnung%20M%C3%A4rz.exe\r\n",
                     Base64Lines(kPayload))}));
    ASSERT_EQ(ExtractText(mail).result, ExtractionResult::Done);
    // The blank of the decoded name becomes "_" in the stored file name, while the link escapes
    // the folder's blanks.
    const std::string stored = (Attachments() / (kId + "_Rechnung_M\xc3\xa4rz.exe")).string();
    EXPECT_EQ(testsupport::ReadFileText(stored), kPayload);
    const std::string notice = NoticeOf(testsupport::ReadFileText(SecuredCopy()));
    const std::string line = "Rechnung_M\xc3\xa4rz.exe : \t<file://" + m_dir.Path().string() +
                             "/Telmora%20Sorvane%2010/sales/Attachments/" + kId + "_Rechnung_M%C3%A4rz.exe>";
    EXPECT_NE(notice.find(line), std::string::npos) << notice;
}

// The attachment folder is opened without following a symbolic link: a link planted as
// "Attachments" stops the pass and nothing is written through it.
TEST_F(ExtractorTest, SymlinkedAttachmentsFolderIsRefused)
{
    const fs::path elsewhere = m_dir.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    // Attachments is a symbolic link to another folder before the pass starts.
    fs::create_directory_symlink(elsewhere, Attachments());
    const ExtractionOutcome outcome = Extract("nested-attachments.eml");
    EXPECT_EQ(outcome.result, ExtractionResult::Unfinished);
    // The cause names the refused path; nothing reaches the link's target, and nothing else of the
    // pass remains.
    EXPECT_EQ(outcome.cause, "open(" + Attachments().string() + "): is a symbolic link, not followed");
    EXPECT_TRUE(testsupport::FolderEntries(elsewhere).empty());
    ExpectNothingWritten(outcome);
}

struct FaultCase {
    const char* label;
    const char* call;  // FaultyFileIo's name of the call that fails
    int nth;
};

class ExtractorFaultTest : public ExtractorTest, public ::testing::WithParamInterface<FaultCase> {};

// Fault guarded: a pass that failed half-way sent the mail whole and left the files it had
// stored. Now whatever fails after the decision, nothing of the pass is left and the caller is
// told the mail must not go.
TEST_P(ExtractorFaultTest, APassThatCannotFinishLeavesNothing)
{
    // FailAt gets the call's name, ENOSPC and the case's nth, so the cause must carry the system
    // text for ENOSPC.
    m_io.FailAt(GetParam().call, ENOSPC, GetParam().nth);
    const ExtractionOutcome outcome = Extract("nested-attachments.eml");
    EXPECT_EQ(outcome.result, ExtractionResult::Unfinished);
    EXPECT_NE(outcome.cause.find("No space left on device"), std::string::npos) << outcome.cause;
    ExpectNothingWritten(outcome);
    // After Clear the same mail must pass normally, so the failed pass left nothing that changes a
    // second run.
    m_io.Clear();
    EXPECT_EQ(Extract("nested-attachments.eml").result, ExtractionResult::Done);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_report.pdf", kId + "_report_2.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(Calls, ExtractorFaultTest,
                         ::testing::Values(FaultCase{"FirstFileWrite", testsupport::FaultyFileIo::kWrite, 1},
                                           FaultCase{"SecondFileFlush", testsupport::FaultyFileIo::kSyncFile, 2},
                                           FaultCase{"SecuredCopyWrite", testsupport::FaultyFileIo::kWrite, 3},
                                           FaultCase{"SecuredCopyRename", testsupport::FaultyFileIo::kRename, 3}),
                         testsupport::ByLabel());

TEST_F(ExtractorTest, ExtractMailAttachmentsHandsBackTheSecuredPath)
{
    // An older copy holds the first name, so the new copy gets "_secured_2.mail" and the old one
    // keeps its content.
    WriteFile(SecuredCopy(), "older copy");
    const ExtractionOutcome outcome = Extract("nested-attachments.eml");
    EXPECT_EQ(outcome.result, ExtractionResult::Done);
    EXPECT_EQ(outcome.securedPath, (AccountFolder() / (kId + "_secured_2.mail")).string());
    EXPECT_TRUE(fs::exists(outcome.securedPath));
    EXPECT_EQ(testsupport::ReadFileText(SecuredCopy()), "older copy");

    // lf-only.eml has nothing to take out, so the path comes back empty.
    const ExtractionOutcome nothing = Extract("lf-only.eml");
    EXPECT_EQ(nothing.result, ExtractionResult::Done);
    EXPECT_EQ(nothing.securedPath, "");
}

TEST_F(ExtractorTest, EncodedAttachmentNameIsDecoded)
{
    // encoded.eml gives its name encoded, and the stored file and recorded extension use the
    // decoded name.
    ASSERT_EQ(Extract("encoded.eml").result, ExtractionResult::Done);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_Pr\xc3\xbc" "fung.pdf"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_Pr\xc3\xbc" "fung.pdf")).substr(0, 8), "%PDF-1.4");
    ASSERT_EQ(m_message.m_attachments.size(), 1u);
    EXPECT_EQ(m_message.m_attachments[0].extension, "pdf");
    EXPECT_EQ(PythonMimeView(SecuredCopy()), "multipart/mixed  0\ntext/plain  0\n" + kNotice);
}

// Fault guarded: a mail with LF-only line ends never reached a decision, so its attachments
// stayed in the mail.
TEST_F(ExtractorTest, LfOnlyMailGivesTheSameAttachmentsAsCrLf)
{
    std::string lfOnly = testsupport::ReadFileText(FixturePath("nested-attachments.eml"));
    // Removing every CR turns the CR LF fixture into an LF-only mail, which must give the same
    // files and the same secured copy view.
    std::erase(lfOnly, '\r');
    ASSERT_EQ(ExtractText(lfOnly).result, ExtractionResult::Done);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_report.pdf", kId + "_report_2.pdf"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report.pdf")), PdfBytes());
    EXPECT_EQ(PythonMimeView(SecuredCopy()), kNestedSecuredView);
}

// A name too long for "<id>_<name>" gets a made-up name that keeps the extension.
TEST_F(ExtractorTest, OverLongNameGetsAnUnknownNameWithItsExtension)
{
    // A name of 304 characters plus "<id>_" (33 bytes) would pass 255 bytes, so the stored name is
    // "<id>_Unknown_" plus further text, ending ".pdf".
    const std::string name = std::string(300, 'n') + ".pdf";
    ASSERT_EQ(ExtractText("From: a@example.com\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                          "--b\r\nContent-Type: application/pdf; name=\"" + name + "\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b--\r\n")
                  .result,
              ExtractionResult::Done);
    const std::set<std::string> files = AttachmentFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string file = *files.begin();
    // kId.size() + 9 covers the id and the nine characters of "_Unknown_".
    EXPECT_EQ(file.substr(0, kId.size() + 9), kId + "_Unknown_");
    EXPECT_EQ(file.substr(file.size() - 4), ".pdf");
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / file), "%PDF-1.4\n");
}

TEST_F(ExtractorTest, ExistingFilesAreNeverReplaced)
{
    // An existing "<id>_report.pdf" and an older copy take the first names. The two PDFs then
    // become _2 and _3, the copy _secured_2, and no existing file changes.
    fs::create_directories(Attachments());
    WriteFile(Attachments() / (kId + "_report.pdf"), "keep me");
    WriteFile(SecuredCopy(), "older copy");
    const ExtractionOutcome outcome = Extract("nested-attachments.eml");
    ASSERT_EQ(outcome.result, ExtractionResult::Done);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report.pdf")), "keep me");
    EXPECT_EQ(testsupport::ReadFileText(SecuredCopy()), "older copy");
    EXPECT_EQ(AttachmentFiles(),
              (std::set<std::string>{kId + "_report.pdf", kId + "_report_2.pdf", kId + "_report_3.pdf"}));
    EXPECT_EQ(outcome.securedPath, (AccountFolder() / (kId + "_secured_2.mail")).string());
}

TEST_F(ExtractorTest, TraversalNamesStayInsideTheAttachmentsFolder)
{
    // With the mode on and the default lists, every part of traversal.eml is taken out; names with
    // folders or ".." segments become flat names in Attachments.
    m_config.ScanAllExceptGoods = 1;
    ASSERT_EQ(Extract("traversal.eml").result, ExtractionResult::Done);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_x.exe", kId + "_passwd", kId + "_a_b_c.exe",
                                                        kId + "_win.ini"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_passwd")), "two");
    std::set<std::string> everything;
    // Counts every regular file below the temporary folder outside Logs, so a file written
    // anywhere else would raise the count.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path()))
        if (entry.is_regular_file() && entry.path().parent_path().filename() != "Logs")
            everything.insert(fs::relative(entry.path(), m_dir.Path()).string());
    EXPECT_EQ(everything.size(), 6u);  // the mail, its secured copy and the four files
}

TEST_F(ExtractorTest, PartStillBeingCollectedAtTheEndIsWrittenOut)
{
    // The zip part lacks its closing boundary; it is stored whole anyway.
    m_config.m_badTypes = {"zip"};
    ASSERT_EQ(Extract("unterminated.eml").result, ExtractionResult::Done);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_data.zip")), "PK zip bytes");
    const std::string copy = testsupport::ReadFileText(SecuredCopy());
    // The copy still ends with the closing delimiter of boundary u.
    EXPECT_EQ(copy.substr(copy.size() - 7), "--u--\r\n");
    EXPECT_EQ(PythonMimeView(SecuredCopy()), "multipart/mixed  0\ntext/plain  0\n" + kNotice);
}

TEST_F(ExtractorTest, BadBase64KeepsTheValidCharacters)
{
    // Only the valid base64 characters are decoded; the rest are skipped.
    m_config.m_badTypes = {"bin"};
    ASSERT_EQ(Extract("bad-base64.eml").result, ExtractionResult::Done);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_broken.bin")), "Hello world");
}

TEST_F(ExtractorTest, MissingMailCannotBeJudged)
{
    // A missing mail ends Unfinished, with a cause that begins with the failed open and its path.
    const ExtractionOutcome outcome = ExtractMailAt((AccountFolder() / "none.mail").string());
    EXPECT_EQ(outcome.result, ExtractionResult::Unfinished);
    EXPECT_EQ(outcome.cause.rfind("open(" + (AccountFolder() / "none.mail").string() + "): ", 0), 0u) << outcome.cause;
}

// Fault guarded: with the type lists unreadable the rule judged by empty lists (every part taken
// out, or a blocked one let through). A pass that would ask the rule stops there having written
// nothing; one that never asks it (no part the rule looks at) ends as before.
TEST_F(ExtractorTest, APassThatWouldAskARuleThatCannotBeJudgedIsHeldWithNothingWritten)
{
    // The lists are marked unusable in both modes: the pass ends Held, with no secured path and
    // nothing recorded, and the account folder holds only the mail. Each round uses a fresh
    // CMessage so the rounds stay apart.
    for (const bool scanAllExceptGoods : {true, false}) {
        m_config.ScanAllExceptGoods = scanAllExceptGoods ? 1 : 0;
        const std::string mail = StoreMail("nested-attachments.eml");
        CMessage message({}, m_log);
        kvSpamScanFramework::ExtractionSettings settings = Settings();
        settings.canJudgeTypes = false;
        const ExtractionOutcome held = kvSpamScanFramework::ExtractMailAttachments(settings, m_log, message, mail);
        EXPECT_EQ(held.result, ExtractionResult::Held);
        EXPECT_EQ(held.securedPath, "");
        EXPECT_TRUE(message.m_attachments.empty());
        EXPECT_EQ(testsupport::FolderEntries(AccountFolder()), std::vector<std::string>{kId + ".mail"});
    }
    // The reason for holding is logged.
    EXPECT_NE(LogText().find("not judged: the attachment type lists cannot be used"), std::string::npos);

    kvSpamScanFramework::ExtractionSettings settings = Settings();
    settings.canJudgeTypes = false;
    // lf-only.eml has no part the rule looks at, so unusable lists do not matter and the pass ends
    // Done.
    const ExtractionOutcome textOnly =
        kvSpamScanFramework::ExtractMailAttachments(settings, m_log, m_message, StoreMail("lf-only.eml"));
    EXPECT_EQ(textOnly.result, ExtractionResult::Done);
}

}  // namespace
