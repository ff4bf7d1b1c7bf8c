// An OpenLDAP slapd for the directory import tests, on 127.0.0.1 with free ports (ldaps with
// the test CA's localhost certificate, and ldap for StartTLS), an mdb database in a
// temporary folder loaded with slapadd from the LDIF a test gives, simple bind. The schema is
// a small one of the test's own that spells DNs as Active Directory does ("OU=", "DC=") and
// knows the attributes the import reads (name, distinguishedName, mail, objectClass user);
// the rootDSE carries "defaultNamingContext". The server's size limit is kSizeLimit, so an
// answer without paging is cut. Started by the constructor (throws when it does not come
// up), stopped by the destructor.
#pragma once

#include <memory>
#include <string>

#include "peers/PeerProcess.h"
#include "testsupport/TempDir.h"

namespace testsupport {

class SlapdServer {
public:
    static constexpr int kSizeLimit = 25;
    static constexpr const char* kSuffix = "DC=corp,DC=example";

    // `ldif`: the entries below kSuffix (the suffix entry itself is added).
    explicit SlapdServer(const std::string& ldif);
    SlapdServer(const SlapdServer&) = delete;
    SlapdServer& operator=(const SlapdServer&) = delete;
    ~SlapdServer();

    int LdapsPort() const { return m_ldapsPort; }
    int LdapPort() const { return m_ldapPort; }
    std::string LdapsUri() const { return "ldaps://127.0.0.1:" + std::to_string(m_ldapsPort); }
    std::string LdapUri() const { return "ldap://127.0.0.1:" + std::to_string(m_ldapPort); }

private:
    void WriteConfiguration() const;
    void Start();

    TempDir m_folder;
    int m_ldapsPort = 0;
    int m_ldapPort = 0;
    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace testsupport
