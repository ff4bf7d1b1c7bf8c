#include "mime/CAttachmentExtractor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "mime/CMessage.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using kvSpamScanFramework::CAttachmentExtractor;
using kvSpamScanFramework::CMessage;
namespace fs = std::filesystem;

namespace {

const std::string kId = "0123456789ABCDEF0123456789ABCDEF";

std::string FixturePath(const std::string& name)
{
    const char* root = std::getenv("SORVANE_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fixtures/mail/" + name;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Content types of the secured copy as Python's email package sees them, one per line, plus
// its defects; an independent check that the copy is still well-formed MIME.
std::string PythonView(const fs::path& path)
{
    const std::string command =
        "/usr/bin/python3 -c \"import email,sys,email.policy\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.compat32)\n"
        "for p in m.walk():\n"
        "  print(p.get_content_type(), p.get_filename() or '', len(p.defects))\n"
        "\" '" + path.string() + "'";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    return status == 0 ? output : "python failed: " + output;
}

class ExtractorTest : public ::testing::Test {
protected:
    ExtractorTest()
    {
        m_log.Configure({m_dir.Folder(), 1, 4, "10.0", "test"});
        fs::create_directories(m_account->datadir);
        m_config.ScanAllExceptGoods = 0;
        m_config.m_badTypes = {"pdf", "exe"};
    }

    CAccounts* AddAccount()
    {
        m_config.m_strDataFolder = m_dir.Folder();
        return m_config.AddAccount("sales").Value();
    }

    // As the delivery fills them: the rule asks the configuration at the time of each pass.
    kvSpamScanFramework::ExtractionSettings Settings()
    {
        return {[this](std::string_view type) { return m_config.IsAttachmentTypeBlocked(type); }, m_account->datadir,
                kId + "_secured.mail", m_config.NoticePostmaster()};
    }

    fs::path AccountFolder() const { return fs::path(m_account->datadir); }
    fs::path Attachments() const { return AccountFolder() / "Attachments"; }

    std::string StoreMail(const std::string& fixture)
    {
        const fs::path path = AccountFolder() / (kId + ".mail");
        fs::copy_file(FixturePath(fixture), path, fs::copy_options::overwrite_existing);
        return path.string();
    }

    int Extract(const std::string& fixture)
    {
        m_mailPath = StoreMail(fixture);
        m_original = testsupport::ReadFileText(m_mailPath);
        const int result = m_extractor.Extract(m_message, m_mailPath);
        EXPECT_EQ(testsupport::ReadFileText(m_mailPath), m_original) << "the mail file must stay unchanged";
        return result;
    }

    std::set<std::string> AttachmentFiles() const
    {
        std::set<std::string> names;
        if (fs::exists(Attachments()))
            for (const auto& entry : fs::directory_iterator(Attachments()))
                names.insert(entry.path().filename().string());
        return names;
    }

    std::string LogText() const
    {
        std::string text;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path() / "Logs"))
            text += testsupport::ReadFileText(entry.path());
        return text;
    }

    testsupport::TempDir m_dir;
    CLogging m_log;
    CMasterConfig m_config;
    CAccounts* m_account = AddAccount();
    CMessage m_message{{}, m_log};
    CAttachmentExtractor m_extractor{Settings(), m_log};
    std::string m_mailPath;
    std::string m_original;
};

std::string PdfBytes()
{
    std::string pdf = "%PDF-1.4\n";
    for (int i = 0; i < 256; ++i)
        pdf += static_cast<char>(i);
    return pdf + "\n%%EOF\n";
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
    ASSERT_EQ(Extract("nested-attachments.eml"), 0);
    // Two attachments with one name: the second gets a number instead of replacing the first.
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_report.pdf", kId + "_report_2.pdf"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report.pdf")), PdfBytes());
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report_2.pdf")), PdfBytes());
    ASSERT_EQ(m_message.m_attachments.size(), 2u);
    EXPECT_EQ(m_message.m_attachments[0].name, "report.pdf");
    EXPECT_EQ(m_message.m_attachments[1].name, "report_2.pdf");
    EXPECT_EQ(m_message.m_attachments[0].extension, "pdf");
    EXPECT_EQ(m_message.m_attachments[0].extracted, 1);

    const fs::path secured = AccountFolder() / (kId + "_secured.mail");
    EXPECT_EQ(m_extractor.SecuredPath(), secured.string());
    EXPECT_EQ(PythonView(secured), kNestedSecuredView);
    const std::string copy = testsupport::ReadFileText(secured);
    std::string unfolded = copy;  // without the soft line breaks of the quoted-printable notice
    for (size_t soft = unfolded.find("=\r\n"); soft != std::string::npos; soft = unfolded.find("=\r\n"))
        unfolded.erase(soft, 3);
    EXPECT_EQ(copy.find("application/pdf"), std::string::npos);
    EXPECT_NE(copy.find("Subject: Telmora Sorvane 10 Removed Attachments: (2 Items)\r\n"), std::string::npos);
    EXPECT_NE(unfolded.find("report_2.pdf : \t<file://" + Attachments().string() + "/" + kId + "_report_2.pdf>"), std::string::npos);
    EXPECT_EQ(copy.substr(copy.size() - 13), "--outer-b--\r\n");
    // The notice part keeps the CR LF line ends of the mail it is added to.
    for (size_t lf = copy.find('\n'); lf != std::string::npos; lf = copy.find('\n', lf + 1))
        ASSERT_TRUE(lf > 0 && copy[lf - 1] == '\r') << "bare LF at " << lf;
    EXPECT_NE(LogText().find("Attachment found but not extracted notes.txt "), std::string::npos);
}

TEST_F(ExtractorTest, QuotedPrintableAndNamelessImageAreDecoded)
{
    m_config.m_badTypes = {"txt", "PNG"};
    ASSERT_EQ(Extract("nested-attachments.eml"), 0);
    EXPECT_EQ(AttachmentFiles(),
              (std::set<std::string>{kId + "_notes.txt", kId + "_unknown__image_LOGOEXAMPLECOM.PNG"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_notes.txt")), "caf\xc3\xa9 line one continued\r\nline two");
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_unknown__image_LOGOEXAMPLECOM.PNG")).substr(0, 4), "\x89PNG");
}

struct NamelessCase {
    const char* label;
    const char* header;  // the part's header lines
    const char* file;    // the name after "<id>_"
};

class ExtractorNamelessTest : public ExtractorTest, public ::testing::WithParamInterface<NamelessCase> {};

// A blocked part without a name gets the made-up "unknown..." name; the Content-ID joins it only
// when it is the line that ends the part header (where the decision is taken).
TEST_P(ExtractorNamelessTest, BlockedPartWithoutANameIsNamedFromTypeAndContentId)
{
    m_config.m_badTypes = {"png", "pdf", "txt", "zip"};
    m_mailPath = (AccountFolder() / (kId + ".mail")).string();
    WriteFile(m_mailPath, std::string("From: a@example.com\r\nMIME-Version: 1.0\r\n"
                                      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n") +
                              GetParam().header + "\r\naGVsbG8=\r\n--b--\r\n");
    ASSERT_EQ(m_extractor.Extract(m_message, m_mailPath), 0);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_" + GetParam().file}));
    ASSERT_EQ(m_message.m_attachments.size(), 1u);
    EXPECT_EQ(m_message.m_attachments[0].name, GetParam().file);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_" + GetParam().file)), "hello");
}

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

// The attachment folder is opened without following a symbolic link: a link planted as
// "Attachments" abandons the pass and nothing is written through it.
TEST_F(ExtractorTest, SymlinkedAttachmentsFolderIsRefused)
{
    const fs::path elsewhere = m_dir.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, Attachments());
    EXPECT_EQ(Extract("nested-attachments.eml"), 1);
    EXPECT_TRUE(testsupport::FolderEntries(elsewhere).empty());
    EXPECT_EQ(m_extractor.SecuredPath(), "");
    EXPECT_FALSE(fs::exists(AccountFolder() / (kId + "_secured.mail")));
    EXPECT_NE(LogText().find("error extract attachment: open(" + Attachments().string() +
                             "): is a symbolic link, not followed"),
              std::string::npos);
}

// The caller is handed the secured copy's path, numbered name included.
TEST_F(ExtractorTest, ExtractMailAttachmentsHandsBackTheSecuredPath)
{
    WriteFile(AccountFolder() / (kId + "_secured.mail"), "older copy");
    const std::string mail = StoreMail("nested-attachments.eml");
    const auto outcome = kvSpamScanFramework::ExtractMailAttachments(Settings(), m_log, m_message, mail);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.securedPath, (AccountFolder() / (kId + "_secured_2.mail")).string());
    EXPECT_TRUE(fs::exists(outcome.securedPath));

    const auto nothing = kvSpamScanFramework::ExtractMailAttachments(Settings(), m_log, m_message,
                                                                     StoreMail("not-multipart.eml"));
    EXPECT_EQ(nothing.result, 0);
    EXPECT_EQ(nothing.securedPath, "");
}

TEST_F(ExtractorTest, EncodedAttachmentNameIsDecoded)
{
    ASSERT_EQ(Extract("encoded.eml"), 0);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_Pr\xc3\xbc" "fung.pdf"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_Pr\xc3\xbc" "fung.pdf")).substr(0, 8), "%PDF-1.4");
    ASSERT_EQ(m_message.m_attachments.size(), 1u);
    EXPECT_EQ(m_message.m_attachments[0].extension, "pdf");
    EXPECT_EQ(PythonView(AccountFolder() / (kId + "_secured.mail")),
              "multipart/mixed  0\ntext/plain  0\nmessage/rfc822  0\ntext/plain  0\n");
}

// Fault guarded: a mail with LF-only line ends never reached a decision, so its attachments
// stayed in the mail.
TEST_F(ExtractorTest, LfOnlyMailGivesTheSameAttachmentsAsCrLf)
{
    std::string lfOnly = testsupport::ReadFileText(FixturePath("nested-attachments.eml"));
    std::erase(lfOnly, '\r');
    m_mailPath = (AccountFolder() / (kId + ".mail")).string();
    WriteFile(m_mailPath, lfOnly);
    ASSERT_EQ(m_extractor.Extract(m_message, m_mailPath), 0);
    EXPECT_EQ(testsupport::ReadFileText(m_mailPath), lfOnly);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_report.pdf", kId + "_report_2.pdf"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report.pdf")), PdfBytes());
    EXPECT_EQ(PythonView(AccountFolder() / (kId + "_secured.mail")), kNestedSecuredView);
}

// A name too long for "<id>_<name>" gets a made-up name that keeps the extension.
TEST_F(ExtractorTest, OverLongNameGetsAnUnknownNameWithItsExtension)
{
    const std::string name = std::string(300, 'n') + ".pdf";
    m_mailPath = (AccountFolder() / (kId + ".mail")).string();
    WriteFile(m_mailPath, "From: a@example.com\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                          "--b\r\nContent-Type: application/pdf; name=\"" + name + "\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b--\r\n");
    ASSERT_EQ(m_extractor.Extract(m_message, m_mailPath), 0);
    const std::set<std::string> files = AttachmentFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string file = *files.begin();
    EXPECT_EQ(file.substr(0, kId.size() + 9), kId + "_Unknown_");
    EXPECT_EQ(file.substr(file.size() - 4), ".pdf");
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / file), "%PDF-1.4\n");
}

TEST_F(ExtractorTest, ExistingFilesAreNeverReplaced)
{
    fs::create_directories(Attachments());
    WriteFile(Attachments() / (kId + "_report.pdf"), "keep me");
    WriteFile(AccountFolder() / (kId + "_secured.mail"), "older copy");
    ASSERT_EQ(Extract("nested-attachments.eml"), 0);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_report.pdf")), "keep me");
    EXPECT_EQ(testsupport::ReadFileText(AccountFolder() / (kId + "_secured.mail")), "older copy");
    EXPECT_EQ(AttachmentFiles(),
              (std::set<std::string>{kId + "_report.pdf", kId + "_report_2.pdf", kId + "_report_3.pdf"}));
    EXPECT_EQ(m_extractor.SecuredPath(), (AccountFolder() / (kId + "_secured_2.mail")).string());
}

TEST_F(ExtractorTest, TraversalNamesStayInsideTheAttachmentsFolder)
{
    m_config.ScanAllExceptGoods = 1;
    ASSERT_EQ(Extract("traversal.eml"), 0);
    EXPECT_EQ(AttachmentFiles(), (std::set<std::string>{kId + "_x.exe", kId + "_passwd", kId + "_a_b_c.exe",
                                                        kId + "_win.ini"}));
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_passwd")), "two");
    std::set<std::string> everything;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path()))
        if (entry.is_regular_file() && entry.path().parent_path().filename() != "Logs")
            everything.insert(fs::relative(entry.path(), m_dir.Path()).string());
    EXPECT_EQ(everything.size(), 6u);  // the mail, its secured copy and the four files
}

TEST_F(ExtractorTest, PartStillBeingCollectedAtTheEndIsWrittenOut)
{
    m_config.m_badTypes = {"zip"};
    ASSERT_EQ(Extract("unterminated.eml"), 0);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_data.zip")), "PK zip bytes");
    const std::string copy = testsupport::ReadFileText(AccountFolder() / (kId + "_secured.mail"));
    EXPECT_EQ(copy.substr(copy.size() - 7), "--u--\r\n");
    EXPECT_EQ(PythonView(AccountFolder() / (kId + "_secured.mail")),
              "multipart/mixed  0\ntext/plain  0\nmessage/rfc822  0\ntext/plain  0\n");
}

TEST_F(ExtractorTest, BadBase64KeepsTheValidCharacters)
{
    m_config.m_badTypes = {"bin"};
    ASSERT_EQ(Extract("bad-base64.eml"), 0);
    EXPECT_EQ(testsupport::ReadFileText(Attachments() / (kId + "_broken.bin")), "Hello world");
}

struct NothingCase {
    const char* label;
    const char* fixture;
    int result;
    const char* logged;
};

class ExtractorNothingTest : public ExtractorTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(ExtractorNothingTest, LeavesNoCopyAndNoFile)
{
    m_config.ScanAllExceptGoods = 1;
    EXPECT_EQ(Extract(GetParam().fixture), GetParam().result);
    EXPECT_EQ(m_extractor.SecuredPath(), "");
    EXPECT_TRUE(AttachmentFiles().empty());
    EXPECT_TRUE(m_message.m_attachments.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(AccountFolder()), fs::directory_iterator()),
              fs::exists(Attachments()) ? 2 : 1);
    if (*GetParam().logged) {
        EXPECT_NE(LogText().find(GetParam().logged), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mails, ExtractorNothingTest,
    ::testing::Values(NothingCase{"NotMultipart", "not-multipart.eml", 0, ""},
                      NothingCase{"MessagePartAbandonsThePass", "rfc822.eml", 1,
                                  "error extract attachment: message part message/rfc822"},
                      NothingCase{"LfOnlyMailWithoutAttachments", "lf-only.eml", 0, ""}),
    testsupport::ByLabel());

TEST_F(ExtractorTest, MissingMailIsLogged)
{
    EXPECT_EQ(m_extractor.Extract(m_message, (AccountFolder() / "none.mail").string()), 1);
    EXPECT_NE(LogText().find("CMessage Open mail file " + (AccountFolder() / "none.mail").string() + "  failed "),
              std::string::npos);
}

}  // namespace

// Fault guarded: with the type lists unreadable the rule judged by empty lists (every part taken
// out, or a blocked one let through). A pass that would ask the rule stops there having written
// nothing; one that never asks it (no part that could be taken out) ends as before.
TEST_F(ExtractorTest, APassThatWouldAskARuleThatCannotBeJudgedIsHeldWithNothingWritten)
{
    kvSpamScanFramework::ExtractionSettings settings = Settings();
    settings.canJudgeTypes = false;
    for (const bool scanAllExceptGoods : {true, false}) {
        m_config.ScanAllExceptGoods = scanAllExceptGoods ? 1 : 0;
        const std::string mail = StoreMail("nested-attachments.eml");
        CMessage message({}, m_log);
        const auto held = kvSpamScanFramework::ExtractMailAttachments(settings, m_log, message, mail);
        EXPECT_EQ(held.result, kvSpamScanFramework::kExtractionHeld);
        EXPECT_EQ(held.securedPath, "");
        EXPECT_TRUE(message.m_attachments.empty());
        EXPECT_EQ(testsupport::FolderEntries(AccountFolder()), std::vector<std::string>{kId + ".mail"});
    }
    EXPECT_NE(LogText().find("not judged: the attachment type lists cannot be read"), std::string::npos);

    const auto textOnly = kvSpamScanFramework::ExtractMailAttachments(settings, m_log, m_message,
                                                                      StoreMail("not-multipart.eml"));
    EXPECT_EQ(textOnly.result, kvSpamScanFramework::kExtractionDone);
}
