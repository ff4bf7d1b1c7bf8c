// A certificate authority for the tests' TLS peers, made with the openssl tool into a
// temporary folder once per test process: a CA certificate, a server certificate for
// "localhost" and 127.0.0.1, one for another host name, an expired one and a self-signed one,
// each with its key. Clients trust it
// when SSL_CERT_FILE names CaFile() (see TrustScope).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace testsupport {

struct ServerCertificate {
    std::filesystem::path certificate;  // PEM
    std::filesystem::path key;          // PEM, unencrypted
    std::string sha256;                 // 64 upper-case hexadecimal digits
};

class TestCertificateAuthority {
public:
    // The one authority of this test process, made on first use.
    static const TestCertificateAuthority& Shared();

    const std::filesystem::path& CaFile() const { return m_caFile; }
    // For CN "localhost" with the names localhost and 127.0.0.1.
    const ServerCertificate& Localhost() const { return m_localhost; }
    // For CN and name "mail.other-host.test" only.
    const ServerCertificate& OtherHost() const { return m_otherHost; }
    // A self-signed certificate for localhost that no CA vouches for.
    const ServerCertificate& SelfSigned() const { return m_selfSigned; }
    // Issued by the CA for localhost and 127.0.0.1, but its validity ended a day ago.
    const ServerCertificate& Expired() const { return m_expired; }

    TestCertificateAuthority();

private:
    // `days`: validity from now; a negative count gives a certificate that has expired.
    ServerCertificate Issue(const std::string& name, const std::string& altNames, int days = 3650);
    ServerCertificate MakeSelfSigned(const std::string& name);

    TempDir m_folder;
    std::filesystem::path m_caFile;
    std::filesystem::path m_caKey;
    ServerCertificate m_localhost;
    ServerCertificate m_otherHost;
    ServerCertificate m_selfSigned;
    ServerCertificate m_expired;
};

// Points OpenSSL's default trust store at the test CA (or any other file) while it lives.
class TrustScope {
public:
    explicit TrustScope(const std::filesystem::path& caFile);

private:
    ScopedEnv m_certFile;
    ScopedEnv m_certDir;
};

// SHA-256 fingerprint of a PEM certificate file as 64 upper-case hexadecimal digits.
std::string CertificateFingerprint(const std::filesystem::path& pemFile);

}  // namespace testsupport
