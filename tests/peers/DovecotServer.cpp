/*
 * Runs a real dovecot for the tests from a temporary folder: Start picks the ports, writes the
 * password file and configuration, creates each user's Maildir, hands the mail and home folders to
 * the dovecot user and waits until all four ports listen. The mailbox helpers then work on those
 * Maildirs directly, writing files owned by dovecot's user so the server can read and change them,
 * and LogText gathers the logs for failure messages.
 */
#include "peers/DovecotServer.h"

#include <cstdio>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {
namespace {

// Owner ids for chown, taken from the system account named dovecot.
struct MailUser {
    uid_t uid;
    gid_t gid;
};

MailUser DovecotUser()
{
    const passwd* entry = getpwnam("dovecot");
    if (entry == nullptr)
        throw std::runtime_error("user 'dovecot' missing: install dovecot-core");
    return {entry->pw_uid, entry->pw_gid};
}

// Changes the owner of the path and, for a folder, of everything under it; the first failure
// throws, possibly leaving part of the tree changed.
void ChownTree(const std::filesystem::path& path, MailUser owner)
{
    if (chown(path.c_str(), owner.uid, owner.gid) != 0)
        throw std::runtime_error("chown failed: " + path.string());
    if (std::filesystem::is_directory(path))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (chown(entry.path().c_str(), owner.uid, owner.gid) != 0)
                throw std::runtime_error("chown failed: " + entry.path().string());
}

}  // namespace

DovecotServer::DovecotServer(std::vector<MailboxUser> users, const ServerCertificate* certificate, DovecotPorts ports)
{
    const bool standard = ports == DovecotPorts::Standard;
    // Start runs inside StartOnFreePorts with a count of 1 for the standard ports, which are the
    // same on every start, and 3 for free ones, which Start draws anew on each call.
    StartOnFreePorts([&] { Start(users, certificate, standard); }, standard ? 1 : 3);
}

void DovecotServer::Start(const std::vector<MailboxUser>& users, const ServerCertificate* certificate, bool standard)
{
    m_process.reset();  // a dovecot of a failed start, stopped before another uses its folder
    // Each call to Start draws fresh free ports, so one attempt's ports are not carried into the
    // next.
    m_pop3Port = standard ? 110 : FreeTcpPort();
    m_pop3sPort = standard ? 995 : FreeTcpPort();
    m_imapPort = standard ? 143 : FreeTcpPort();
    m_imapsPort = standard ? 993 : FreeTcpPort();
    // A fixed port another server listens on would make the wait below find that server.
    if (standard)
        for (const int port : {m_pop3Port, m_pop3sPort, m_imapPort, m_imapsPort})
            if (WaitForPort(port, std::chrono::milliseconds(0)))
                throw std::runtime_error("port " + std::to_string(port) + " is in use already");
    // The mail processes run as "dovecot" and must reach the folder.
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms(0755));
    // A null certificate falls back to the shared test CA's localhost certificate.
    WriteConfig(users, certificate != nullptr ? *certificate : TestCertificateAuthority::Shared().Localhost());
    for (const MailboxUser& user : users) {
        for (const char* sub : {"new", "cur", "tmp"})
            std::filesystem::create_directories(Maildir(user.name) / sub);
    }
    // Home folders are made under home, as the userdb in the configuration sets each home to
    // home/%u.
    std::filesystem::create_directories(m_folder.Path() / "home");
    // The mail and home trees belong to dovecot, since mail_uid and the userdb run the mail
    // processes as that user.
    ChownTree(m_folder.Path() / "mail", DovecotUser());
    ChownTree(m_folder.Path() / "home", DovecotUser());

    const std::string config = (m_folder.Path() / "dovecot.conf").string();
    // -F keeps dovecot in the foreground as the child that PeerProcess runs, and -c points it at
    // the configuration written above.
    m_process = std::make_unique<PeerProcess>(std::vector<std::string>{"dovecot", "-F", "-c", config},
                                              (m_folder.Path() / "stdout.log").string());
    for (const int port : {m_pop3Port, m_pop3sPort, m_imapPort, m_imapsPort})
        if (!WaitForPort(port, kGenerousWait, m_process.get()))
            throw std::runtime_error("dovecot did not listen on port " + std::to_string(port) + ": " + LogText());
}

DovecotServer::~DovecotServer() { m_process->Stop(); }

void DovecotServer::WriteConfig(const std::vector<MailboxUser>& users, const ServerCertificate& certificate)
{
    const std::string folder = m_folder.Path().string();
    std::ofstream passwd(folder + "/passwd");
    for (const MailboxUser& user : users)
        passwd << user.name << ":{PLAIN}" << user.password << "::::::\n";
    passwd.close();

    std::ofstream config(folder + "/dovecot.conf");
    // Everything dovecot writes lives under the folder; plaintext auth is allowed so the
    // unencrypted ports accept logins, and pop3_uidl_format must stay in step with Pop3Uidl.
    config << "base_dir = " << folder << "/run\n"
           << "state_dir = " << folder << "/state\n"
           << "log_path = " << folder << "/dovecot.log\n"
           << "info_log_path = " << folder << "/dovecot.log\n"
           << "protocols = pop3 imap\n"
           << "listen = 127.0.0.1\n"
           << "ssl = yes\n"
           << "ssl_cert = <" << certificate.certificate.string() << "\n"
           << "ssl_key = <" << certificate.key.string() << "\n"
           << "ssl_min_protocol = TLSv1.2\n"
           << "disable_plaintext_auth = no\n"
           << "auth_mechanisms = plain login apop\n"
           << "mail_location = maildir:" << folder << "/mail/%u\n"
           << "mail_uid = dovecot\nmail_gid = dovecot\nfirst_valid_uid = 1\n"
           << "default_login_user = dovenull\ndefault_internal_user = dovecot\n"
           << "pop3_uidl_format = %08Xu%08Xv\n"
           << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << folder << "/passwd\n}\n"
           << "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=" << folder << "/home/%u\n}\n"
           << "service pop3-login {\n"
           << "  inet_listener pop3 {\n    port = " << m_pop3Port << "\n  }\n"
           << "  inet_listener pop3s {\n    port = " << m_pop3sPort << "\n    ssl = yes\n  }\n}\n"
           << "service imap-login {\n"
           << "  inet_listener imap {\n    port = " << m_imapPort << "\n  }\n"
           << "  inet_listener imaps {\n    port = " << m_imapsPort << "\n    ssl = yes\n  }\n}\n";
}

std::filesystem::path DovecotServer::Maildir(const std::string& user) const { return m_folder.Path() / "mail" / user; }

std::filesystem::path DovecotServer::DropMail(const std::string& user, const std::string& bytes)
{
    const int number = ++m_dropCounter;
    // For the first drop the name is 1700000001.M1P, then the process id and a fixed suffix.
    const std::string name = std::to_string(1700000000 + number) + ".M" + std::to_string(number) +
                             "P" + std::to_string(getpid()) + ".sorvane-test";
    const std::filesystem::path temporary = Maildir(user) / "tmp" / name;
    // Written into tmp and then renamed into new, so dovecot never sees a half-written mail in
    // new.
    std::ofstream(temporary, std::ios::binary) << bytes;
    ChownTree(temporary, DovecotUser());
    const std::filesystem::path final = Maildir(user) / "new" / name;
    std::filesystem::rename(temporary, final);
    return final;
}

void DovecotServer::RecreateMailbox(const std::string& user, unsigned uidValidity, unsigned firstUid)
{
    // Everything under the user's Maildir goes, the mails and the server's own files there alike.
    std::filesystem::remove_all(Maildir(user));
    for (const char* sub : {"new", "cur", "tmp"})
        std::filesystem::create_directories(Maildir(user) / sub);
    // Dovecot takes the validity and the next UID of a new Maildir from its UID list.
    std::ofstream(Maildir(user) / "dovecot-uidlist", std::ios::binary)
        << "3 V" << uidValidity << " N" << firstUid << "\n";
    ChownTree(Maildir(user), DovecotUser());
}

std::string DovecotServer::Pop3Uidl(unsigned uid, unsigned uidValidity)
{
    // pop3_uidl_format "%08Xu%08Xv" of the configuration.
    char uidl[32];
    // Example: UID 1 in a mailbox of validity 42 gives 000000010000002A, the UID and then the
    // validity as eight upper-case hex digits each.
    std::snprintf(uidl, sizeof uidl, "%08X%08X", uid, uidValidity);
    return uidl;
}

// Counts directory entries in new and cur; mails still in tmp are left out.
size_t DovecotServer::MailCount(const std::string& user) const
{
    size_t count = 0;
    for (const char* sub : {"new", "cur"})
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Maildir(user) / sub))
            ++count;
    return count;
}

std::string DovecotServer::LogText() const
{
    std::stringstream text;
    // Dovecot's own log first, then what its process printed to stdout.
    for (const char* name : {"dovecot.log", "stdout.log"})
        text << std::ifstream(m_folder.Path() / name).rdbuf();
    return text.str();
}

}  // namespace testsupport
