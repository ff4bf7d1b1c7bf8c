/*
 * Runs a test LDAP directory with slapd. It writes a schema, a rootDSE file and slapd.conf into a
 * temporary folder, then loads the suffix entry and the caller's LDIF into an mdb database with
 * slapadd before any server runs. Only then is slapd started on two ports it picks. Start is
 * handed to StartOnFreePorts as a callback, so it may run again after a failed attempt. The
 * destructor stops the last process it left.
 */
#include "peers/SlapdServer.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "peers/RunCommand.h"
#include "peers/TestCertificateAuthority.h"

namespace testsupport {

namespace {

// "name", "cn", "distinguishedName", "userPassword" and "top" are built into slapd. The
// canonical names "OU" and "DC" make slapd spell DNs as Active Directory does.
constexpr const char* kSchema = R"(
attributetype ( 2.5.4.11 NAME ( 'OU' 'organizationalUnitName' ) SUP name )
attributetype ( 0.9.2342.19200300.100.1.25 NAME ( 'DC' 'domainComponent' ) EQUALITY caseIgnoreIA5Match SUBSTR caseIgnoreIA5SubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.26 SINGLE-VALUE )
attributetype ( 0.9.2342.19200300.100.1.3 NAME ( 'mail' 'rfc822Mailbox' ) EQUALITY caseIgnoreIA5Match SUBSTR caseIgnoreIA5SubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.26{256} )
attributetype ( 1.2.840.113556.1.2.1 NAME 'defaultNamingContext' SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 SINGLE-VALUE )
objectclass ( 2.5.6.5 NAME 'organizationalUnit' SUP top STRUCTURAL MUST OU MAY ( name $ distinguishedName ) )
objectclass ( 1.3.6.1.4.1.1466.344 NAME 'dcObject' SUP top STRUCTURAL MUST DC )
objectclass ( 1.2.840.113556.1.5.9 NAME 'user' SUP top STRUCTURAL MUST cn MAY ( name $ distinguishedName $ mail $ userPassword ) )
)";

// Opens in binary so the text reaches the file byte for byte. A failed open or write leaves the
// stream failed, so flush() converts to false and the error surfaces here rather than later in
// slapd.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

SlapdServer::SlapdServer(const std::string& ldif)
{
    WriteConfiguration();
    const auto folder = m_folder.Path();
    // The suffix entry must come first because each entry of the caller's LDIF, such as
    // "OU=People,DC=corp,DC=example", needs its parent already present when slapadd adds it. The
    // blank line ends that entry in LDIF.
    WriteFile(folder / "tree.ldif", std::string("dn: ") + kSuffix + "\nobjectClass: dcObject\nDC: corp\n\n" + ldif);
    // Runs offline, before slapd, against the database directory named in the slapd.conf just
    // written. This is why WriteConfiguration has to run before it.
    RunCommand({"/usr/sbin/slapadd", "-q", "-f", (folder / "slapd.conf").string(), "-l",
                (folder / "tree.ldif").string()});
    StartOnFreePorts([this] { Start(); });
}

void SlapdServer::Start()
{
    // Must precede the new start, because a slapd left over from a failed attempt would still hold
    // the same mdb directory.
    m_process.reset();  // a slapd of a failed start, stopped before another uses its database
    const auto folder = m_folder.Path();
    // Both ports are chosen anew on every attempt, and before the process is built, since LdapsUri
    // and LdapUri read these fields.
    m_ldapsPort = FreeTcpPort();
    m_ldapPort = FreeTcpPort();
    // -h takes both listen URIs separated by a space. -d 0 keeps slapd in the foreground, so
    // PeerProcess owns the real server process and its output lands in slapd.log.
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/sbin/slapd", "-f", (folder / "slapd.conf").string(), "-h",
                                 LdapsUri() + "/ " + LdapUri() + "/", "-d", "0"},
        (folder / "slapd.log").string());
    // Both listeners must accept connections. The ldap port is not waited for once the ldaps port
    // has already failed.
    if (!WaitForPort(m_ldapsPort, kGenerousWait, m_process.get()) ||
        !WaitForPort(m_ldapPort, kGenerousWait, m_process.get()))
        throw std::runtime_error("slapd did not start; see " + (folder / "slapd.log").string());
}

// The TempDir member is destroyed only after this body, so slapd is stopped before its database
// and log are deleted.
SlapdServer::~SlapdServer()
{
    if (m_process)
        m_process->Stop();
}

// The size limit is set as both soft and hard, so a search without paging returns at most
// kSizeLimit entries. size.prtotal=unlimited lets a paged search return more in total. slapd uses
// the first "access to" clause that matches, so the userPassword rule must stay above the
// catch-all rule. Under the catch-all, only bound users can read entries.
void SlapdServer::WriteConfiguration() const
{
    const auto folder = m_folder.Path();
    const auto& ca = TestCertificateAuthority::Shared();
    // The mdb backend needs its directory to exist before slapadd runs. create_directory does not
    // fail if the directory is already there.
    std::filesystem::create_directory(folder / "db");
    WriteFile(folder / "sorvane-test.schema", kSchema);
    // "dn:" with an empty DN names the root DSE, whose entry slapd extends with
    // defaultNamingContext.
    WriteFile(folder / "rootdse.ldif", std::string("dn:\ndefaultNamingContext: ") + kSuffix + "\n");
    const std::string f = folder.string();
    WriteFile(folder / "slapd.conf",
              "include " + f + "/sorvane-test.schema\n"
              "modulepath /usr/lib/ldap\n"
              "moduleload back_mdb\n"
              "pidfile " + f + "/slapd.pid\n"
              "argsfile " + f + "/slapd.args\n"
              "rootDSE " + f + "/rootdse.ldif\n"
              "TLSCACertificateFile " + ca.CaFile().string() + "\n"
              "TLSCertificateFile " + ca.Localhost().certificate.string() + "\n"
              "TLSCertificateKeyFile " + ca.Localhost().key.string() + "\n"
              "sizelimit size.soft=" + std::to_string(kSizeLimit) + " size.hard=" + std::to_string(kSizeLimit) +
              " size.prtotal=unlimited\n"
              "database mdb\n"
              "suffix \"" + kSuffix + "\"\n"
              "rootdn \"cn=admin," + kSuffix + "\"\n"
              "rootpw admin-secret-not-used\n"
              "directory " + f + "/db\n"
              "maxsize 10485760\n"
              "access to dn.base=\"\" by * read\n"
              "access to attrs=userPassword by anonymous auth by * none\n"
              "access to * by users read by * none\n");
}

}  // namespace testsupport
