/*
 * Builds a throwaway certificate authority and its server certificates by running the openssl tool
 * in a temporary folder. The constructor creates the CA certificate and key first, because Issue
 * signs with both. Shared makes one instance per process on first use. Each certificate's SHA-256
 * fingerprint comes from CertificateFingerprint. TrustScope sets OpenSSL's trust variables for its
 * own lifetime.
 */
#include "peers/TestCertificateAuthority.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "peers/RunCommand.h"

namespace testsupport {
namespace {

// These options are shared by every openssl req call: a new P-256 key, and -nodes to leave the key
// unencrypted so that servers can load it without a passphrase.
const std::vector<std::string> kEcKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

// Takes head by value, appends tail and returns it. It is used to splice kEcKey between a command
// and its per-call arguments.
std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

// The search starts after '=' because the label before it ("sha256 Fingerprint") itself contains
// hex letters. Colons and the newline are dropped and lower case is raised, so "=ab:0F\n" gives
// "AB0F".
std::string CertificateFingerprint(const std::filesystem::path& pemFile)
{
    // "sha256 Fingerprint=AB:CD:..." -> "ABCD..."
    const std::string text = RunCommand({"openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", pemFile.string()});
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw std::runtime_error("no fingerprint in: " + text);
    std::string digits;
    for (const char c : text.substr(equals + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digits;
}

// A function-local static is initialised once, even when several threads call at the same time. If
// the constructor throws, the next call tries again.
const TestCertificateAuthority& TestCertificateAuthority::Shared()
{
    static const TestCertificateAuthority authority;
    return authority;
}

TestCertificateAuthority::TestCertificateAuthority()
{
    // Dovecot's login processes read the files as another user.
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms(0755));
    m_caFile = m_folder.Path() / "ca.pem";
    m_caKey = m_folder.Path() / "ca.key";
    RunCommand(Join({"openssl", "req", "-x509"},
                    Join(kEcKey, {"-keyout", m_caKey.string(), "-out", m_caFile.string(), "-days", "3650", "-subj",
                                  "/CN=Sorvane Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                  "keyUsage=critical,keyCertSign,cRLSign"})));
    // -CAcreateserial creates a serial file beside the CA file on the first Issue. Later issues
    // reuse and advance it, so every issued certificate gets its own serial.
    m_localhost = Issue("localhost", "DNS:localhost,IP:127.0.0.1");
    m_otherHost = Issue("mail.other-host.test", "DNS:mail.other-host.test");
    m_selfSigned = MakeSelfSigned("localhost");
    m_expired = Issue("expired-localhost", "DNS:localhost,IP:127.0.0.1", -1);
}

// The flow is to write an extension file, make a key and a certificate request, and then have the
// CA sign the request with those extensions.
ServerCertificate TestCertificateAuthority::Issue(const std::string& name, const std::string& altNames, int days)
{
    const std::filesystem::path base = m_folder.Path() / name;
    ServerCertificate result{base.string() + ".pem", base.string() + ".key", {}};
    const std::string request = base.string() + ".csr";
    const std::string extensions = base.string() + ".ext";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(extensions) << "subjectAltName=" << altNames
                              << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    RunCommand(Join({"openssl", "req", "-new"},
                    Join(kEcKey, {"-keyout", result.key.string(), "-out", request, "-subj", "/CN=" + name})));
    RunCommand({"openssl", "x509", "-req", "-in", request, "-CA", m_caFile.string(), "-CAkey", m_caKey.string(),
                "-CAcreateserial", "-out", result.certificate.string(), "-days", std::to_string(days), "-sha256", "-extfile",
                extensions});
    // The key is made readable to other users, matching the 0755 folder set in the constructor.
    std::filesystem::permissions(result.key, std::filesystem::perms(0644));
    result.sha256 = CertificateFingerprint(result.certificate);
    return result;
}

// A single req -x509 both makes the key and self-signs the certificate. The "selfsigned-" prefix
// keeps its files apart from those that Issue("localhost") writes.
ServerCertificate TestCertificateAuthority::MakeSelfSigned(const std::string& name)
{
    const std::filesystem::path base = m_folder.Path() / ("selfsigned-" + name);
    ServerCertificate result{base.string() + ".pem", base.string() + ".key", {}};
    RunCommand(Join({"openssl", "req", "-x509"},
                    Join(kEcKey, {"-keyout", result.key.string(), "-out", result.certificate.string(), "-days",
                                  "3650", "-subj", "/CN=" + name, "-addext", "subjectAltName=DNS:" + name})));
    std::filesystem::permissions(result.key, std::filesystem::perms(0644));
    result.sha256 = CertificateFingerprint(result.certificate);
    return result;
}

// SSL_CERT_DIR is pointed at the CA file's own folder, so OpenSSL's default trust directory does
// not stay on the system one either.
TrustScope::TrustScope(const std::filesystem::path& caFile)
    : m_certFile("SSL_CERT_FILE", caFile.c_str()), m_certDir("SSL_CERT_DIR", caFile.parent_path().c_str())
{
}

}  // namespace testsupport
