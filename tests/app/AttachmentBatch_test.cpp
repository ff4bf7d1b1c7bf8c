// Attachment extraction as the real sorvane10 does it, between a real Dovecot and a real SMTP
// sink, with the lists <GOOD TYPE="pdf"/><BAD TYPE="exe"/> and ScanAllExceptGoods off or on:
// every shape in which mail clients send an .exe is taken out (the file stored, its link in the
// notice), every shape of a kept PDF, an invitation or a signed or encrypted mail goes whole,
// a mail past the parser's limits goes to BadEmails, and a pass that cannot finish holds its
// mail until it is mended.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MailboxToSink.h"
#include "SorvaneProcess.h"
#include "testsupport/FileText.h"
#include "testsupport/MimeShapes.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "util/CUtility.h"
#include "util/UrlPassword.h"

namespace {

namespace fs = std::filesystem;
using apptest::ProcessResult;
using testsupport::Base64Lines;
using testsupport::Multipart;
using testsupport::Part;

// With ScanAllExceptGoods off the BAD list judges every part; on, the GOOD list judges parts
// sent as files and the BAD list those sent as text.
const std::string kLists =
    "<Sorvane>\n  <AttachmentList>\n    <GOOD TYPE=\"pdf\"/>\n    <BAD TYPE=\"exe\"/>\n  </AttachmentList>\n</Sorvane>\n";
const std::string kText = Part("Content-Type: text/plain\r\n", "see attached");

std::string Mail(const std::string& subject, const std::string& root)
{
    return "From: Anna <anna@example.test>\r\nTo: inbox@example.test\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\n" + root;
}

// What an .exe of the shape `label` holds: found in no delivered mail, as it is or in base64.
std::string Payload(const std::string& label)
{
    return "MZ\x90 payload of " + label + " " + std::string(300, 'x');
}

std::string Exe(const std::string& header, const std::string& label)
{
    return Part(header + "Content-Transfer-Encoding: base64\r\n", Base64Lines(Payload(label)));
}

enum Modes { kOff = 1, kOn = 2, kBoth = 3 };

struct Shape {
    std::string label;  // the mail's subject
    std::string mail;
    int modes;
    std::string storedName;  // the name the notice and the stored file show; empty: delivered whole
    std::string stored;      // the stored file's bytes
    std::vector<std::string> kept;  // parts that must reach the sink byte for byte
};

// A mail holding a text part and the part `header` names, with the .exe's payload.
Shape ExeBeside(const std::string& label, const std::string& header, const std::string& storedName, int modes = kBoth)
{
    return {label, Mail(label, Multipart("multipart/mixed", "b", {kText, Exe(header, label)})), modes, storedName,
            Payload(label), {kText}};
}

Shape Whole(const std::string& label, const std::string& root, int modes = kBoth)
{
    return {label, Mail(label, root), modes, {}, {}, {}};
}

const std::string kOctet = "Content-Type: application/octet-stream\r\n";

std::vector<Shape> Shapes()
{
    std::vector<Shape> shapes = {
        // Every name of a part.
        ExeBeside("rfc2231", kOctet + "Content-Disposition: attachment; filename*=UTF-8''setup.exe\r\n", "setup.exe"),
        ExeBeside("rfc2231 non-ascii",
                  kOctet + "Content-Disposition: attachment; filename*=UTF-8''Rechnung%20M%C3%A4rz.exe\r\n",
                  "Rechnung_M\xc3\xa4rz.exe"),
        ExeBeside("rfc2231 continued",
                  kOctet + "Content-Disposition: attachment;\r\n filename*0*=UTF-8''long_name_part_one;\r\n"
                           " filename*1*=_part_two.exe\r\n",
                  "long_name_part_one_part_two.exe"),
        ExeBeside("rfc2231 escaped dot", kOctet + "Content-Disposition: attachment; filename*=UTF-8''patch%2Eexe\r\n",
                  "patch.exe"),
        ExeBeside("pdf type exe name",
                  "Content-Type: application/pdf; name=\"invoice.pdf\"\r\n"
                  "Content-Disposition: attachment; filename=\"invoice.exe\"\r\n",
                  "invoice.exe"),
        ExeBeside("trailing dot", kOctet + "Content-Disposition: attachment; filename=\"setup.exe.\"\r\n", "setup.exe."),
        ExeBeside("double dot", kOctet + "Content-Disposition: attachment; filename=\"setup..exe\"\r\n", "setup_exe"),
        ExeBeside("trailing dots", kOctet + "Content-Disposition: attachment; filename=\"setup.exe..\"\r\n",
                  "setup.exe_"),
        ExeBeside("unquoted size", kOctet + "Content-Disposition: attachment; filename=setup.exe; size=12345\r\n",
                  "setup.exe"),
        ExeBeside("outlook size",
                  kOctet + "Content-Disposition: attachment; filename=\"setup.exe\"; size=12345;\r\n"
                           "\tcreation-date=\"Mon, 01 Jan 2024 10:00:00 GMT\"\r\n",
                  "setup.exe"),
        ExeBeside("encoded word inside", "Content-Type: application/x-msdownload; name=\"setup=?utf-8?Q?=2Eexe?=\"\r\n",
                  "setup.exe"),
        ExeBeside("second disposition",
                  kOctet + "Content-Disposition: inline\r\nContent-Disposition: attachment; filename=\"setup.exe\"\r\n",
                  "setup.exe"),
        // Every part is judged.
        ExeBeside("named text part", "Content-Type: text/plain; name=\"setup.exe\"\r\n", "setup.exe"),
        {"no transfer encoding",
         Mail("no transfer encoding",
              Multipart("multipart/mixed", "b",
                        {kText, Part("Content-Type: application/octet-stream; name=\"tool.exe\"\r\n",
                                     Payload("no transfer encoding"))})),
         kBoth, "tool.exe", Payload("no transfer encoding"), {kText}},
        {"binary",
         Mail("binary", Multipart("multipart/mixed", "b",
                                  {kText, Part("Content-Type: application/octet-stream; name=\"tool.exe\"\r\n"
                                               "Content-Transfer-Encoding: binary\r\n",
                                               Payload("binary"))})),
         kBoth, "tool.exe", Payload("binary"), {kText}},
        {"one part",
         Mail("one part", Exe(kOctet + "Content-Disposition: attachment; filename=\"setup.exe\"\r\n", "one part")),
         kBoth, "setup.exe", Payload("one part"), {}},
        {"related root",
         Mail("related root",
              Multipart("multipart/related", "r",
                        {Part("Content-Type: text/html\r\n", "<p>see attached</p>"),
                         Exe(kOctet + "Content-Disposition: attachment; filename=\"setup.exe\"\r\n", "related root")})),
         kBoth, "setup.exe", Payload("related root"), {Part("Content-Type: text/html\r\n", "<p>see attached</p>")}},
    };
    // A forwarded mail, and an empty message part an attacker adds beside the .exe.
    const std::string forwarded =
        Mail("inner", Multipart("multipart/mixed", "in",
                                {kText, Exe(kOctet + "Content-Disposition: attachment; filename=\"setup.exe\"\r\n",
                                            "forwarded")}));
    shapes.push_back({"forwarded", Mail("forwarded", Multipart("multipart/mixed", "b",
                                                                {kText, Part("Content-Type: message/rfc822\r\n", forwarded)})),
                      kBoth, "message.eml", forwarded, {kText}});
    shapes.push_back({"empty message part",
                      Mail("empty message part",
                           Multipart("multipart/mixed", "b",
                                     {kText, Part("Content-Type: message/rfc822\r\n", ""),
                                      Exe(kOctet + "Content-Disposition: attachment; filename=\"setup.exe\"\r\n",
                                          "empty message part")})),
                      kBoth, "setup.exe", Payload("empty message part"), {kText, Part("Content-Type: message/rfc822\r\n", "")}});
    // Kept: PDFs in every name shape with ScanAllExceptGoods on, and what is never judged.
    const std::string pdf = Base64Lines("%PDF-1.4 offer");
    for (const auto& [label, header] : std::vector<std::pair<std::string, std::string>>{
             {"pdf q-encoded", "Content-Type: application/pdf; name=\"=?utf-8?Q?Angebot_M=C3=A4rz.pdf?=\"\r\n"},
             {"pdf b-encoded", "Content-Type: application/pdf; name=\"=?utf-8?B?QW5nZWJvdC5wZGY=?=\"\r\n"},
             {"pdf rfc2231", "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename*=UTF-8''offer.pdf\r\n"},
             {"pdf continued", "Content-Type: application/pdf\r\nContent-Disposition: attachment; "
                               "filename*0*=UTF-8''Angebot_; filename*1*=M%C3%A4rz.pdf\r\n"},
             {"pdf outlook size", "Content-Type: application/pdf; name=\"offer.pdf\"\r\nContent-Disposition: attachment;"
                                  " filename=\"offer.pdf\"; size=4711;\r\n\tcreation-date=\"Mon, 01 Jan 2024 10:00:00 GMT\"\r\n"}})
        shapes.push_back(Whole(label, Multipart("multipart/mixed", "b",
                                                {kText, Part(header + "Content-Transfer-Encoding: base64\r\n", pdf)}),
                               kOn));
    shapes.push_back(Whole("inline text", "Content-Type: text/plain\r\nContent-Disposition: inline\r\n\r\nhello\r\n"));
    shapes.push_back(Whole("invitation",
                           Multipart("multipart/mixed", "b",
                                     {kText, Part("Content-Type: text/calendar; method=REQUEST; name=\"invite.ics\"\r\n"
                                                  "Content-Disposition: attachment; filename=\"invite.ics\"\r\n",
                                                  "BEGIN:VCALENDAR\r\nEND:VCALENDAR")})));
    shapes.push_back(Whole("pgp signed",
                           Multipart("multipart/signed; protocol=\"application/pgp-signature\"; micalg=pgp-sha256", "s",
                                     {kText, Part("Content-Type: application/pgp-signature; name=\"signature.asc\"\r\n",
                                                  "-----BEGIN PGP SIGNATURE-----\r\nabc\r\n-----END PGP SIGNATURE-----")})));
    shapes.push_back(Whole("smime one part",
                           "Content-Type: application/pkcs7-mime; smime-type=enveloped-data; name=\"smime.p7m\"\r\n"
                           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"smime.p7m\"\r\n\r\n" +
                               Base64Lines("PKCS7 enveloped data")));
    shapes.push_back(Whole("forwarded pdf",
                           Multipart("multipart/mixed", "b",
                                     {kText, Part("Content-Type: message/rfc822\r\n",
                                                  Mail("inner pdf", "Content-Type: application/pdf\r\n"
                                                                    "Content-Transfer-Encoding: base64\r\n\r\n" + pdf))}),
                           kOff));
    return shapes;
}

// The account "sales" on a real Dovecot whose mails go to a real sink, attachments extracted.
class AttachmentBatch : public ::testing::Test {
protected:
    AttachmentBatch() { m_root.AddSalesToSink(m_config, ServerTypePop3, m_dovecot.Pop3Port(), m_sink.Port()); }

    void WriteConfiguration(bool scanAllExceptGoods)
    {
        m_config.ExtractAttachments = 1;
        m_config.ScanAllExceptGoods = scanAllExceptGoods ? 1 : 0;
        m_root.WriteConfiguration(m_config);
        fs::create_directories(Spool());
        testsupport::WriteFileText(m_root.DefaultDataFolder() + "TelmoraSpamLists.xml", kLists);
    }

    std::string Spool() const { return m_root.DefaultDataFolder() + "sales/"; }

    // The mails the sink took for the inbox, by subject.
    std::multimap<std::string, std::string> Inbox() const
    {
        std::multimap<std::string, std::string> inbox;
        for (const testsupport::RecordedMail& mail : m_sink.Mails()) {
            if (mail.recipients != std::vector<std::string>{"inbox@example.test"})
                continue;
            const size_t subject = mail.content.find("\r\nSubject: ") + 11;
            inbox.emplace(mail.content.substr(subject, mail.content.find("\r\n", subject) - subject), mail.content);
        }
        return inbox;
    }

    apptest::SorvaneRoot m_root;
    testsupport::DovecotServer m_dovecot{std::vector<testsupport::MailboxUser>{{"sales", "secret"}}};
    testsupport::SmtpSink m_sink;
    CMasterConfig m_config;
};

// The file the notice of `delivered` links for `name`, %-decoded; empty when it names none.
std::string LinkedFile(const std::string& delivered, const std::string& name)
{
    const std::string notice = CUtility::QPDecode(delivered.substr(delivered.find("Removed Attachments"))).bytes;
    const std::string line = name + " : \t<file://";
    const size_t at = notice.find(line);
    if (at == std::string::npos)
        return {};
    const size_t link = at + line.size();
    return util::PercentDecoded(notice.substr(link, notice.find('>', link) - link));
}

// Checks one delivered mail of a shape that was taken out.
void ExpectTakenOut(const Shape& shape, const std::string& delivered, const std::string& attachments)
{
    EXPECT_EQ(apptest::CountOf(delivered, "Removed Attachments: (1 Items)"), 1u);
    for (const std::string& part : shape.kept)
        EXPECT_NE(delivered.find(part), std::string::npos) << "a kept part changed";
    const std::string file = LinkedFile(delivered, shape.storedName);
    EXPECT_EQ(file.rfind(attachments, 0), 0u) << file;
    EXPECT_TRUE(file.ends_with("_" + shape.storedName)) << file;
    EXPECT_EQ(testsupport::ReadFileText(file), shape.stored);
    const fs::path copy = fs::path(attachments) / "delivered.eml";
    testsupport::WriteFileText(copy, delivered);
    const std::string view = testsupport::PythonMimeView(copy);
    fs::remove(copy);
    EXPECT_EQ(view.find(" 1\n"), std::string::npos) << "a defect: " << view;
    EXPECT_TRUE(view.ends_with("message/rfc822  0\ntext/plain  0\n")) << view;
    if (shape.kept.empty()) {
        EXPECT_EQ(view, "multipart/mixed  0\nmessage/rfc822  0\ntext/plain  0\n") << "the notice is its only part";
    }
}

class AttachmentShapes : public AttachmentBatch, public ::testing::WithParamInterface<bool> {};

}  // namespace

// Fault guarded: four of these .exe shapes were delivered with exit 0, the others too where a
// message part, one part, a text part or a name form made the pass miss them.
TEST_P(AttachmentShapes, EveryShapeIsJudgedOnce)
{
    const bool scanAllExceptGoods = GetParam();
    WriteConfiguration(scanAllExceptGoods);
    std::vector<Shape> shapes = Shapes();
    std::erase_if(shapes, [&](const Shape& shape) { return (shape.modes & (scanAllExceptGoods ? kOn : kOff)) == 0; });
    for (const Shape& shape : shapes)
        m_dovecot.DropMail("sales", shape.mail);

    const ProcessResult run = m_root.Run({});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::multimap<std::string, std::string> inbox = Inbox();
    EXPECT_EQ(inbox.size(), shapes.size());
    const std::string attachments = Spool() + "Attachments/";
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        ASSERT_EQ(inbox.count(shape.label), 1u) << "each mail at the sink exactly once";
        const std::string& delivered = inbox.find(shape.label)->second;
        if (shape.storedName.empty()) {
            EXPECT_EQ(delivered, shape.mail) << "delivered whole";
            continue;
        }
        ExpectTakenOut(shape, delivered, attachments);
    }
    for (const auto& [subject, delivered] : inbox)
        for (const Shape& shape : shapes)
            if (!shape.storedName.empty()) {
                EXPECT_EQ(delivered.find(Payload(shape.label)), std::string::npos) << subject;
                EXPECT_EQ(delivered.find(Base64Lines(Payload(shape.label)).substr(0, 40)), std::string::npos)
                    << subject;
            }
}

INSTANTIATE_TEST_SUITE_P(Modes, AttachmentShapes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("AllExceptGoods") : std::string("OnlyBads");
                         });

namespace {

std::string NestedMultiparts(int levels, const std::string& innermost)
{
    std::string body = innermost;
    for (int level = 0; level < levels; ++level)
        body = Multipart("multipart/mixed", "l" + std::to_string(level), {body});
    return body;
}

std::string NestedMessages(int levels, const std::string& innermost)
{
    std::string mail = innermost;
    for (int level = 0; level < levels; ++level)
        mail = Mail("level " + std::to_string(level),
                    Multipart("multipart/mixed", "n" + std::to_string(level), {kText, Part("Content-Type: message/rfc822\r\n", mail)}));
    return mail;
}

}  // namespace

// Fault guarded: past the parser's limits, and with 1 001 parts of one name, the pass ended and
// the mail went whole. A mail past the limits now lies in BadEmails with the warning mail; the
// others go with their .exe taken out.
TEST_F(AttachmentBatch, HostileMailsNeverReachTheInboxWhole)
{
    WriteConfiguration(false);
    const std::string exe = Exe(kOctet + "Content-Disposition: attachment; filename=\"setup.exe\"\r\n", "hostile");
    const std::map<std::string, std::string> pastLimits = {
        {"33 nested multiparts", Mail("33 nested multiparts", NestedMultiparts(33, exe))},
        {"10001 parts", Mail("10001 parts", Multipart("multipart/mixed", "p", std::vector<std::string>(10000, kText)))},
        {"long parameter", Mail("long parameter",
                                Multipart("multipart/mixed", "b",
                                          {kText, Exe(kOctet + "Content-Disposition: attachment; x=\"" + std::string(17000, 'x') +
                                                          "\"; filename=\"setup.exe\"\r\n",
                                                      "hostile")}))},
    };
    std::vector<std::string> parts(1001, exe);
    parts.insert(parts.begin(), kText);
    const std::map<std::string, std::string> takenOut = {
        {"1001 same names", Mail("1001 same names", Multipart("multipart/mixed", "s", parts))},
        {"base64 message", Mail("base64 message",
                                Multipart("multipart/mixed", "b",
                                          {kText, Part("Content-Type: message/rfc822\r\nContent-Transfer-Encoding: base64\r\n",
                                                       Base64Lines(Mail("inner", Multipart("multipart/mixed", "i", {kText, exe}))))}))},
        {"message depth 9",
         Mail("message depth 9",
              Multipart("multipart/mixed", "top",
                        {kText, Part("Content-Type: message/rfc822\r\n",
                                     NestedMessages(8, Mail("innermost", Multipart("multipart/mixed", "i", {kText, exe}))))}))},
    };
    for (const auto& mails : {pastLimits, takenOut})
        for (const auto& [subject, mail] : mails)
            m_dovecot.DropMail("sales", mail);

    const ProcessResult run = m_root.Run({});

    EXPECT_EQ(run.exitCode, 0) << "each given-up mail was told by its warning: " << run.err;
    const std::multimap<std::string, std::string> inbox = Inbox();
    EXPECT_EQ(inbox.size(), takenOut.size());
    for (const auto& [subject, mail] : takenOut) {
        ASSERT_EQ(inbox.count(subject), 1u) << subject;
        const std::string& delivered = inbox.find(subject)->second;
        EXPECT_EQ(delivered.find(Base64Lines(Payload("hostile")).substr(0, 40)), std::string::npos) << subject;
        EXPECT_EQ(apptest::CountOf(delivered, "Removed Attachments: (1"), 1u) << subject;
    }
    ASSERT_TRUE(fs::exists(Spool() + "BadEmails"));
    std::vector<std::string> bad;
    for (const std::string& name : testsupport::FolderEntries(Spool() + "BadEmails"))
        bad.push_back(testsupport::ReadFileText(Spool() + "BadEmails/" + name));
    std::vector<std::string> expectedBad;
    for (const auto& [subject, mail] : pastLimits)
        expectedBad.push_back(mail);
    EXPECT_EQ(apptest::Sorted(bad), apptest::Sorted(expectedBad)) << "byte for byte in BadEmails";
    std::string warnings;
    for (const testsupport::RecordedMail& mail : m_sink.Mails())
        if (mail.recipients == std::vector<std::string>{"postmaster@example.test"})
            warnings += CUtility::QPDecode(mail.content).bytes;
    for (const std::string limit : {"more than 32 nested multipart levels", "more than 10000 parts",
                                    "a Content-Disposition value longer than 16383 bytes"})
        EXPECT_EQ(apptest::CountOf(warnings, limit), 1u) << limit << " in " << warnings;
    EXPECT_NE(m_root.LogText(LogKindSend).find("past a limit of the MIME parser: more than 10000 parts"),
              std::string::npos);
}

namespace {

struct FailureCase {
    const char* label;
    std::function<void(const std::string& spool)> breakIt;  // before the held runs
    std::function<void(const std::string& spool)> mendIt;
    std::size_t fileSizeLimit;  // bytes, 0: none
    std::string cause;          // what the line says
};

class FailedPass : public AttachmentBatch, public ::testing::WithParamInterface<FailureCase> {};

}  // namespace

// Fault guarded: a pass that failed after deciding to take the .exe out sent the mail whole.
// Now the mail waits byte for byte, every run says why (exit 7), no file of the pass is left and
// nothing reaches the sink; once mended the mail goes once, without the .exe.
TEST_P(FailedPass, TheMailWaitsAndIsToldEachRunUntilMended)
{
    const FailureCase& c = GetParam();
    WriteConfiguration(false);
    std::string big = std::string(256 * 1024, '\x90');
    const std::string mail = Mail("big tool", Multipart("multipart/mixed", "b",
                                                         {kText, Part(kOctet + "Content-Transfer-Encoding: base64\r\n"
                                                                               "Content-Disposition: attachment; filename=\"tool.exe\"\r\n",
                                                                      Base64Lines(big))}));
    const std::string id = "00000000000000000000000000000B01";
    testsupport::WriteFileText(Spool() + id + ".mail", mail);
    c.breakIt(Spool());

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("held run " + std::to_string(run + 1));
        ProcessResult held;
        if (c.fileSizeLimit != 0) {
            testsupport::ScopedFileSizeLimit limit(c.fileSizeLimit);
            held = m_root.Run({});
        } else {
            held = m_root.Run({});
        }
        EXPECT_EQ(held.exitCode, 7);
        EXPECT_EQ(held.err.rfind("sorvane10: account 'sales': mail " + id + " waits, the attachment pass could not finish: ", 0), 0u)
            << held.err;
        EXPECT_NE(held.err.find(c.cause), std::string::npos) << held.err;
        EXPECT_EQ(apptest::CountOf(held.err, "\n"), 1u) << held.err;
        EXPECT_EQ(testsupport::ReadFileText(Spool() + id + ".mail"), mail);
        std::vector<std::string> names = testsupport::FolderEntries(Spool());
        std::erase(names, "Attachments");
        EXPECT_EQ(names, std::vector<std::string>{id + ".mail"});
        if (fs::is_directory(fs::symlink_status(Spool() + "Attachments"))) {
            EXPECT_EQ(testsupport::FolderEntries(Spool() + "Attachments"), std::vector<std::string>{});
        }
        EXPECT_EQ(m_sink.MailCount(), 0u);
    }

    c.mendIt(Spool());
    const ProcessResult mended = m_root.Run({});
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    const std::multimap<std::string, std::string> inbox = Inbox();
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox.count("big tool"), 1u);
    EXPECT_EQ(inbox.begin()->second.find(Base64Lines(big).substr(0, 40)), std::string::npos);
    EXPECT_EQ(testsupport::ReadFileText(Spool() + "Attachments/" + id + "_tool.exe"), big);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedPass,
    ::testing::Values(
        FailureCase{"AttachmentsIsALinkToAFile",
                    [](const std::string& spool) {
                        testsupport::WriteFileText(spool + "../elsewhere", "");
                        fs::create_symlink(spool + "../elsewhere", spool + "Attachments");
                    },
                    [](const std::string& spool) { fs::remove(spool + "Attachments"); },
                    0, "is a symbolic link, not followed"},
        FailureCase{"FullDisk", [](const std::string&) {}, [](const std::string&) {}, 128 * 1024, "File too large"}),
    testsupport::ByLabel());
