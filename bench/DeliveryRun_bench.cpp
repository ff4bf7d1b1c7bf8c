// The delivery run: 2,000 spooled mails of 20 KB to a local SMTP sink that answers at once (a
// small one in this process, as aiosmtpd is slower than the client), one SMTP connection per
// mail with every rename synced. Prints mails per second. Then the whole road: 2,000 mails
// received from a local Dovecot over POP3 into the spool and delivered to the sink, mails per
// second over both steps. Every delivered mail is counted by the sink and every ".send" file in
// the spool, so a run that delivers nothing does not look fast.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "delivery/DeliveryHarness.h"
#include "peers/DovecotServer.h"
#include "receive/ReceiveHarness.h"
#include "testsupport/TempDir.h"

namespace {

constexpr int kMails = 2000;
constexpr size_t kMailSize = 20 * 1024;

std::string MakeMail(int number)
{
    std::string mail = "From: bench@example.test\r\nTo: sales@example.test\r\nSubject: mail " + std::to_string(number) +
                       "\r\nContent-Type: text/plain\r\n\r\n";
    const std::string line = "The quick brown fox jumps over the lazy dog. 0123456789 abcdefghijklmnopqrstu\r\n";
    while (mail.size() + line.size() < kMailSize)
        mail += line;
    return mail;
}

// An SMTP server that accepts everything at once, one connection after the other, and counts
// the mails whose data ended with the end marker.
class FastSink {
public:
    FastSink()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 64);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FastSink()
    {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    int Port() const { return m_port; }
    int Mails() const { return m_mails; }

private:
    void Serve()
    {
        for (;;) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Session(fd);
            close(fd);
        }
    }

    static void Send(int fd, const char* text) { static_cast<void>(write(fd, text, std::char_traits<char>::length(text))); }

    void Session(int fd)
    {
        Send(fd, "220 fast sink\r\n");
        std::string buffer;
        bool inData = false;
        char chunk[65536];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0)
                return;
            buffer.append(chunk, static_cast<size_t>(got));
            for (;;) {
                if (inData) {
                    const size_t end = buffer.find("\r\n.\r\n");
                    if (end == std::string::npos) {
                        if (buffer.size() > 8)
                            buffer.erase(0, buffer.size() - 8);
                        break;
                    }
                    buffer.erase(0, end + 5);
                    inData = false;
                    ++m_mails;
                    Send(fd, "250 queued\r\n");
                    continue;
                }
                const size_t end = buffer.find("\r\n");
                if (end == std::string::npos)
                    break;
                const std::string command = buffer.substr(0, 4);
                buffer.erase(0, end + 2);
                if (command == "EHLO")
                    Send(fd, "250-fast\r\n250 8BITMIME\r\n");
                else if (command == "DATA") {
                    Send(fd, "354 go on\r\n");
                    inData = true;
                    buffer.insert(0, "\r\n");  // the data's first line may be the end marker
                } else if (command == "QUIT") {
                    Send(fd, "221 bye\r\n");
                    return;
                } else
                    Send(fd, "250 ok\r\n");
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_mails{0};
    std::thread m_thread;
};

int CountSent(const std::string& folder)
{
    int sent = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        sent += entry.path().extension() == ".send" ? 1 : 0;
    return sent;
}

int Report(const char* label, const std::chrono::steady_clock::duration elapsed, int delivered, int sent)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("%s: %d mails of %zu KB in %.2f s: %.0f mails/s (%d .send files)\n", label, delivered,
                kMailSize / 1024, seconds, delivered / seconds, sent);
    return delivered == kMails && sent == kMails ? 0 : 1;
}

int DeliverSpool()
{
    FastSink sink;
    testsupport::TempDir data;
    DeliveryHarness harness(data.Folder());
    harness.AddServer(sink.Port());
    for (int i = 0; i < kMails; ++i) {
        char id[33];
        std::snprintf(id, sizeof id, "%032X", i + 1);
        harness.Spool(id, MakeMail(i));
    }
    const auto start = std::chrono::steady_clock::now();
    harness.Run();
    return Report("spool -> sink", std::chrono::steady_clock::now() - start, sink.Mails(),
                  CountSent(harness.Folder()));
}

int WholeRoad()
{
    FastSink sink;
    testsupport::DovecotServer dovecot(std::vector<testsupport::MailboxUser>{{"bench", "bench-pass"}});
    for (int i = 0; i < kMails; ++i)
        dovecot.DropMail("bench", MakeMail(i));
    testsupport::TempDir data;
    ReceiveHarness receiver(data.Folder(), {ServerTypePop3, dovecot.Pop3Port(), "bench", "bench-pass"});
    DeliveryHarness deliverer(data.Folder());
    deliverer.AddServer(sink.Port());
    const auto start = std::chrono::steady_clock::now();
    receiver.Run();
    deliverer.Run();
    return Report("Dovecot -> spool -> sink", std::chrono::steady_clock::now() - start, sink.Mails(),
                  CountSent(deliverer.Folder()));
}

}  // namespace

int main(int argc, char** argv)
{
    const int spool = DeliverSpool();
    if (argc > 1 && std::string(argv[1]) == "--spool-only")
        return spool;
    const int road = WholeRoad();
    return spool | road;
}
