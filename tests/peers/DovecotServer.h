// A Dovecot POP3 and IMAP server for the tests, started in its own temporary folder on
// 127.0.0.1 with four free ports (POP3, POP3 over TLS, IMAP, IMAP over TLS; the TLS ones use
// the test CA's "localhost" certificate) and stopped when the object dies. Users log in with
// passwords from a passwd-file ({PLAIN}, so APOP works); mail is kept in one Maildir per user.
// A test that cannot start it fails (the constructor throws).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "peers/PeerProcess.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/TempDir.h"

namespace testsupport {

struct MailboxUser {
    std::string name;
    std::string password;
};

// Free ports, or the protocols' own ones (POP3 110, POP3S 995, IMAP 143, IMAPS 993) for a
// client that has no port setting; those need root, and tests that use them must not run at
// the same time.
enum class DovecotPorts { Free, Standard };

class DovecotServer {
public:
    // `certificate`: the one the TLS listeners present (the test CA's localhost one by default).
    explicit DovecotServer(std::vector<MailboxUser> users, const ServerCertificate* certificate = nullptr,
                           DovecotPorts ports = DovecotPorts::Free);
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;
    ~DovecotServer();

    int Pop3Port() const { return m_pop3Port; }
    int Pop3sPort() const { return m_pop3sPort; }
    int ImapPort() const { return m_imapPort; }
    int ImapsPort() const { return m_imapsPort; }

    // Puts a mail into the user's inbox (Maildir "new") exactly as given; returns its path.
    std::filesystem::path DropMail(const std::string& user, const std::string& bytes);
    // Deletes the user's inbox and creates it again, empty, with the given UIDVALIDITY: the
    // UIDs of the mails dropped next start at `firstUid` (1: as after a rebuild on a real server).
    void RecreateMailbox(const std::string& user, unsigned uidValidity, unsigned firstUid = 1);
    // The unique ID the POP3 server lists for the mail of `uid` in a mailbox of `uidValidity`.
    static std::string Pop3Uidl(unsigned uid, unsigned uidValidity);
    // Number of mails in the user's inbox (new and cur).
    size_t MailCount(const std::string& user) const;
    // Dovecot's own log, for failure messages.
    std::string LogText() const;

private:
    std::filesystem::path Maildir(const std::string& user) const;
    void WriteConfig(const std::vector<MailboxUser>& users, const ServerCertificate& certificate);

    TempDir m_folder;
    int m_pop3Port;
    int m_pop3sPort;
    int m_imapPort;
    int m_imapsPort;
    int m_dropCounter = 0;
    // One start on the ports chosen for it. Throws: std::runtime_error when dovecot does not listen.
    void Start(const std::vector<MailboxUser>& users, const ServerCertificate* certificate, bool standard);

    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace testsupport
