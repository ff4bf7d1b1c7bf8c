// Downloads 2,000 mails of 20 KB from a local Dovecot, once over POP3 and once over IMAP,
// each in one session, and prints mails per second and MB per second. Every mail is compared
// with what was stored, so a fast but wrong client does not count.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "logging/CLogging.h"
#include "mailbox/CPOP3Connection.h"
#include "peers/DovecotServer.h"

namespace {

constexpr int kMails = 2000;
constexpr size_t kMailSize = 20 * 1024;

std::string MakeMail(int number)
{
    std::string mail = "From: bench@example.test\r\nSubject: mail " + std::to_string(number) + "\r\n\r\n";
    while (mail.size() + 80 < kMailSize)
        mail += "The quick brown fox jumps over the lazy dog. 0123456789 abcdefghijklmnopqrstu\r\n";
    mail.append(kMailSize - mail.size() - 2, 'x');
    return mail + "\r\n";
}

void Report(const char* protocol, int mails, double bytes, std::chrono::duration<double> elapsed)
{
    std::printf("%-5s %d mails, %.1f MB in %.2f s: %.0f mails/s, %.1f MB/s\n", protocol, mails, bytes / 1e6,
                elapsed.count(), mails / elapsed.count(), bytes / 1e6 / elapsed.count());
}

bool Download(testsupport::DovecotServer& dovecot, const CLogging& log, int protocol)
{
    CPOP3Connection client(log);
    client.m_dwTimeout = std::chrono::seconds(60);
    const bool imap = protocol == MailboxProtocolIMAP;
    const auto start = std::chrono::steady_clock::now();
    client.Connect("127.0.0.1", imap ? dovecot.ImapPort() : dovecot.Pop3Port(), "bench", "bench-pass", false, false,
                   protocol);
    int count = 0;
    if (imap) {
        if (!client.ListIMAP(count))
            return false;
    } else {
        std::uint64_t size = 0;
        client.Stat(count, size);
    }
    double bytes = 0;
    for (int n = 1; n <= count; ++n) {
        CPOP3Buffer mail;
        if (imap) {
            if (!client.RetrieveIMAP(n, mail))
                return false;
        } else {
            client.Retrieve(n, mail);
        }
        if (mail != MakeMail(n)) {
            std::fprintf(stderr, "mail %d differs\n", n);
            return false;
        }
        bytes += static_cast<double>(mail.size());
    }
    client.Disconnect(protocol, true);
    Report(imap ? "IMAP" : "POP3", count, bytes, std::chrono::steady_clock::now() - start);
    return count == kMails;
}

}  // namespace

int main()
{
    try {
        testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"bench", "bench-pass"}});
        for (int n = 1; n <= kMails; ++n)
            dovecot.DropMail("bench", MakeMail(n));
        CLogging log;  // no data folder: nothing is written, as in a run with logging off
        // Dovecot indexes a new Maildir in the first session that opens it; list it once
        // untimed so that neither protocol's figure includes that indexing.
        {
            CPOP3Connection warmUp(log);
            warmUp.Connect("127.0.0.1", dovecot.ImapPort(), "bench", "bench-pass", false, false, MailboxProtocolIMAP);
            int listed = 0;
            if (!warmUp.ListIMAP(listed) || listed != kMails)
                throw std::runtime_error("the mailbox lists " + std::to_string(listed) + " mails");
            warmUp.Disconnect(MailboxProtocolIMAP, false);
        }
        const bool pop3 = Download(dovecot, log, MailboxProtocolPOP3);
        const bool imap = Download(dovecot, log, MailboxProtocolIMAP);
        return pop3 && imap ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
        return 1;
    }
}
