/*
 * Runs the Python SMTP sink script as a child process, turning each option that differs from its
 * default into command-line flags. The port is learned from a file the script is told to write.
 * The script records each accepted mail as numbered files in a "mail" folder: N.envelope, N.data
 * and N.wire, starting at 1. Mails and MailCount read that folder back. QuitWaits parses the
 * sink's log.
 */
#include "peers/SmtpSink.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "peers/TestCertificateAuthority.h"
#include "testsupport/FileText.h"

namespace testsupport {
namespace {

// Lines not matching any prefix are ignored. authUser stays empty when no AUTH line is present.
// For example, "MAIL FROM:<x@y>" has 15 characters, so substr(11, 3) drops the 11-character prefix
// and the closing ">" and yields "x@y". "RCPT TO:<" is 9 characters long.
RecordedMail ReadMail(const std::filesystem::path& folder, int number)
{
    RecordedMail mail;
    std::istringstream envelope(testsupport::ReadFileText(folder / (std::to_string(number) + ".envelope")));
    // rfind(prefix, 0) == 0 is a starts-with test, because the search may only begin at position
    // 0.
    for (std::string line; std::getline(envelope, line);) {
        if (line.rfind("MAIL FROM:<", 0) == 0)
            mail.mailFrom = line.substr(11, line.size() - 12);
        else if (line.rfind("RCPT TO:<", 0) == 0)
            mail.recipients.push_back(line.substr(9, line.size() - 10));
        else if (line.rfind("AUTH:", 0) == 0)
            mail.authUser = line.substr(5);
    }
    mail.content = testsupport::ReadFileText(folder / (std::to_string(number) + ".data"));
    mail.wire = testsupport::ReadFileText(folder / (std::to_string(number) + ".wire"));
    return mail;
}

}  // namespace

// The mail folder is created before the script starts, so that it can write into it at once.
SmtpSink::SmtpSink(SmtpSinkOptions options)
{
    std::filesystem::create_directories(m_folder.Path() / "mail");
    std::vector<std::string> argv{"/usr/bin/python3", PeerScript("smtp_sink.py").string(),
                                  "--port-file", (m_folder.Path() / "port").string(),
                                  "--folder", (m_folder.Path() / "mail").string(),
                                  "--mechanisms", options.mechanisms};
    if (options.implicitTls) {
        // The certificate is read only together with implicitTls. A non-null certificate on a
        // plain sink is ignored, and a null one falls back to the shared CA's localhost
        // certificate.
        const ServerCertificate& certificate =
            options.certificate != nullptr ? *options.certificate : TestCertificateAuthority::Shared().Localhost();
        argv.insert(argv.end(), {"--tls-cert", certificate.certificate.string(), "--tls-key", certificate.key.string()});
    }
    // The password is passed only with a non-empty user.
    if (!options.user.empty())
        argv.insert(argv.end(), {"--user", options.user, "--password", options.password});
    if (options.authRequired)
        argv.emplace_back("--auth-required");
    if (!options.dataReply.empty())
        argv.insert(argv.end(), {"--data-reply", options.dataReply});
    if (options.quitStalls)
        argv.push_back("--quit-stalls");
    if (!options.refuseDataContaining.empty())
        argv.insert(argv.end(), {"--refuse-data-containing", options.refuseDataContaining});
    if (!options.refuseReply.empty())
        argv.insert(argv.end(), {"--refuse-reply", options.refuseReply});
    if (!options.loginPrompts.empty())
        argv.insert(argv.end(), {"--login-prompts", options.loginPrompts});
    if (options.dropAfterDataLines > 0)
        argv.insert(argv.end(), {"--drop-after-data-lines", std::to_string(options.dropAfterDataLines)});
    if (!options.greetingReply.empty())
        argv.insert(argv.end(), {"--greeting-reply", options.greetingReply});
    if (!options.mailFromReply.empty())
        argv.insert(argv.end(), {"--mail-from-reply", options.mailFromReply});
    if (!options.rcptToReply.empty())
        argv.insert(argv.end(), {"--rcpt-to-reply", options.rcptToReply});
    // dataCommandRefusals is sent only together with dataCommandReply, just as
    // scanningEverySeconds is sent only with scanningLines below.
    if (!options.dataCommandReply.empty())
        argv.insert(argv.end(), {"--data-command-reply", options.dataCommandReply, "--data-command-refusals",
                                 std::to_string(options.dataCommandRefusals)});
    if (options.dataSizeLimit > 0)
        argv.insert(argv.end(), {"--data-size-limit", std::to_string(options.dataSizeLimit)});
    if (options.delaySeconds > 0)
        argv.insert(argv.end(), {"--delay", std::to_string(options.delaySeconds)});
    if (options.scanningLines > 0)
        argv.insert(argv.end(), {"--scanning-lines", std::to_string(options.scanningLines), "--scanning-every",
                                 std::to_string(options.scanningEverySeconds)});
    m_process = std::make_unique<PeerProcess>(argv, (m_folder.Path() / "sink.log").string());
    m_port = WaitForPortFile(m_folder.Path() / "port", *m_process, m_folder.Path() / "sink.log");
}

// No null check is needed here. The destructor runs only after the constructor completed, and the
// constructor sets m_process.
SmtpSink::~SmtpSink() { m_process->Stop(); }

// The count is taken once, so a mail recorded while this loop reads is left for the next call.
std::vector<RecordedMail> SmtpSink::Mails() const
{
    std::vector<RecordedMail> mails;
    const std::filesystem::path folder = m_folder.Path() / "mail";
    const int count = static_cast<int>(MailCount());
    for (int number = 1; number <= count; ++number)
        mails.push_back(ReadMail(folder, number));
    return mails;
}

// Counting stops at the first missing envelope number, so it relies on the script numbering mails
// 1, 2, 3 without gaps. Envelopes 1 to 3 give 3, while envelopes 1 and 3 alone give 1.
size_t SmtpSink::MailCount() const
{
    const std::filesystem::path folder = m_folder.Path() / "mail";
    size_t count = 0;
    while (std::filesystem::exists(folder / (std::to_string(count + 1) + ".envelope")))
        ++count;
    return count;
}

std::string SmtpSink::LogText() const { return testsupport::ReadFileText(m_folder.Path() / "sink.log"); }

// For a line "closed 2.5 s after the unanswered QUIT", stod parses "2.5" and stops at the space.
// Multiplied by 1000 that gives 2500 ms, and the cast truncates any fraction of a millisecond.
std::vector<std::chrono::milliseconds> SmtpSink::QuitWaits() const
{
    static const std::string kClosed = "closed ";
    std::vector<std::chrono::milliseconds> waits;
    std::istringstream log(LogText());
    for (std::string line; std::getline(log, line);)
        if (line.rfind(kClosed, 0) == 0 && line.ends_with(" s after the unanswered QUIT"))
            waits.emplace_back(static_cast<long long>(std::stod(line.substr(kClosed.size())) * 1000));
    return waits;
}

}  // namespace testsupport
