// The receive run with every durability step (exclusive temporary file, fsync, no-replace
// rename, folder fsync, then the server deletion): 2,000 mails of 20 KB from a local Dovecot
// into a spool folder, once over POP3 and once over IMAP. Prints mails per second and the
// share of the run spent making files durable. Then receives one 200 MB mail in a child
// process and prints that child's peak memory. Every stored mail is counted, so a run that
// stores nothing does not look fast.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "peers/DovecotServer.h"
#include "receive/ReceiveHarness.h"
#include "testsupport/TempDir.h"

namespace {

constexpr int kMails = 2000;
constexpr size_t kMailSize = 20 * 1024;
constexpr size_t kBigMailSize = 200u * 1024 * 1024;

std::string MakeMail(int number, size_t size)
{
    std::string mail = "From: bench@example.test\r\nTo: sales@example.test\r\nSubject: mail " + std::to_string(number) +
                       "\r\nReturn-Path: <bench@example.test>\r\nContent-Type: text/plain\r\n\r\n";
    const std::string line = "The quick brown fox jumps over the lazy dog. 0123456789 abcdefghijklmnopqrstu\r\n";
    mail.reserve(size);
    while (mail.size() + line.size() + 2 < size)
        mail += line;
    mail.append(size - mail.size() - 2, 'x');
    return mail + "\r\n";
}

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// `leave`: the mails stay on the server (no deletion), which shows the run without the
// server's own cost of flagging or deleting thousands of mails.
int Receive(testsupport::DovecotServer& dovecot, int servertype, const char* label, bool leave = false)
{
    const std::string user = leave ? "keep" : "bench";
    for (int i = 0; i < kMails; ++i)
        dovecot.DropMail(user, MakeMail(i, kMailSize));
    testsupport::TempDir data;
    const int port = servertype == ServerTypeImap ? dovecot.ImapPort() : dovecot.Pop3Port();
    ReceiveHarness harness(data.Folder(), {servertype, port, user, "bench-pass"});
    harness.Account().leavemail = leave;
    ReceiveFigures figures;
    const auto start = std::chrono::steady_clock::now();
    harness.Run(&figures);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double flushShare = std::chrono::duration<double>(figures.commitTime).count() / elapsed.count();
    std::printf("%-5s%s %d mails of %zu KB in %.2f s: %.0f mails/s, %.0f%% of the time in the durable commit "
                "(fsync, rename, folder fsync)\n",
                label, leave ? " (left on the server)" : "", figures.mails, kMailSize / 1024, elapsed.count(), figures.mails / elapsed.count(),
                100.0 * flushShare);
    return figures.mails == kMails && dovecot.MailCount(user) == (leave ? kMails : 0u) ? 0 : 1;
}

int PeakMemoryOfBigMail(testsupport::DovecotServer& dovecot, int servertype, const char* label)
{
    {
        const std::string big = MakeMail(0, kBigMailSize);
        dovecot.DropMail("bench", big);
    }
    testsupport::TempDir data;
    const int port = servertype == ServerTypeImap ? dovecot.ImapPort() : dovecot.Pop3Port();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const long before = MaxRssKb();
        ReceiveHarness harness(data.Folder(), {servertype, port, "bench", "bench-pass"});
        ReceiveFigures figures;
        harness.Run(&figures);
        std::printf("%-5s one mail of %zu MB: peak memory %ld MB (%ld MB before the run), %d stored\n", label,
                    kBigMailSize >> 20, MaxRssKb() / 1024, before / 1024, figures.mails);
        std::fflush(stdout);
        _exit(figures.mails == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main()
{
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"bench", "bench-pass"}, {"keep", "bench-pass"}});
    int failures = Receive(dovecot, ServerTypePop3, "POP3");
    failures += Receive(dovecot, ServerTypeImap, "IMAP");
    failures += Receive(dovecot, ServerTypeImap, "IMAP", true);
    failures += PeakMemoryOfBigMail(dovecot, ServerTypePop3, "POP3");
    failures += PeakMemoryOfBigMail(dovecot, ServerTypeImap, "IMAP");
    if (failures)
        std::printf("%d runs did not store every mail\n", failures);
    return failures ? 1 : 0;
}
