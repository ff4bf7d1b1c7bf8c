#include "peers/LdapPager.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "peers/TestCertificateAuthority.h"
#include "testsupport/FileText.h"

namespace testsupport {

LdapPager::LdapPager(Cookie cookie, std::chrono::milliseconds pageDelay)
{
    const ServerCertificate& certificate = TestCertificateAuthority::Shared().Localhost();
    std::ostringstream delay;
    delay << static_cast<double>(pageDelay.count()) / 1000.0;
    const std::vector<std::string> argv{"/usr/bin/python3",
                                        PeerScript("ldap_pager.py").string(),
                                        "--port-file",
                                        (m_folder.Path() / "port").string(),
                                        "--tls-cert",
                                        certificate.certificate.string(),
                                        "--tls-key",
                                        certificate.key.string(),
                                        "--cookie",
                                        cookie == Cookie::Repeat ? "repeat" : "endless",
                                        "--page-delay",
                                        delay.str(),
                                        "--pages",
                                        (m_folder.Path() / "pages.log").string()};
    m_process = std::make_unique<PeerProcess>(argv, (m_folder.Path() / "server.log").string());
    m_port = WaitForPortFile(m_folder.Path() / "port", *m_process, m_folder.Path() / "server.log");
}

LdapPager::~LdapPager() { m_process->Stop(); }

int LdapPager::PagesServed() const
{
    const auto pages = m_folder.Path() / "pages.log";
    if (!std::filesystem::exists(pages))
        return 0;
    const std::string text = ReadFileText(pages);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace testsupport
