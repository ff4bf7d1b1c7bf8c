/*
 * Starts tests/peers/ldap_pager.py as a child process inside a temporary folder, which holds the
 * port file the script writes, its page log and its server log. The constructor builds the
 * arguments, starts the process and blocks until the port is reported, and PagesServed reads the
 * page log back whenever it is called. m_folder is declared before m_process, so the folder exists
 * when the process starts and outlives it when the members are destroyed.
 */
#include "peers/LdapPager.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "peers/TestCertificateAuthority.h"
#include "testsupport/FileText.h"

namespace testsupport {

namespace {

const char* CookieArgument(LdapPager::Cookie cookie)
{
    switch (cookie) {
    case LdapPager::Cookie::Repeat: return "repeat";
    case LdapPager::Cookie::Endless: return "endless";
    case LdapPager::Cookie::Ends: return "ends";
    }
    // Reached only for a value outside the three enumerators.
    return "endless";
}

}  // namespace

LdapPager::LdapPager(Cookie cookie, std::chrono::milliseconds pageDelay, int lastPage, Bind bind)
{
    const ServerCertificate& certificate = TestCertificateAuthority::Shared().Localhost();
    std::ostringstream delay;
    // The script takes seconds as a decimal: 250 ms gives "0.25" and 0 ms gives "0".
    delay << static_cast<double>(pageDelay.count()) / 1000.0;
    std::vector<std::string> argv{"/usr/bin/python3",
                                        PeerScript("ldap_pager.py").string(),
                                        "--port-file",
                                        (m_folder.Path() / "port").string(),
                                        "--tls-cert",
                                        certificate.certificate.string(),
                                        "--tls-key",
                                        certificate.key.string(),
                                        "--cookie",
                                        CookieArgument(cookie),
                                        "--last-page",
                                        std::to_string(lastPage),
                                        "--page-delay",
                                        delay.str(),
                                        "--pages",
                                        (m_folder.Path() / "pages.log").string()};
    if (bind == Bind::Silent)
        argv.push_back("--silent-bind");
    m_process = std::make_unique<PeerProcess>(argv, (m_folder.Path() / "server.log").string());
    // Throws when the script exits or never writes the port, so a pager that cannot start fails in
    // the constructor.
    m_port = WaitForPortFile(m_folder.Path() / "port", *m_process, m_folder.Path() / "server.log");
}

LdapPager::~LdapPager() { m_process->Stop(); }

int LdapPager::PagesServed() const
{
    const auto pages = m_folder.Path() / "pages.log";
    // Before any page is logged the file may be absent, which counts as zero pages.
    if (!std::filesystem::exists(pages))
        return 0;
    const std::string text = ReadFileText(pages);
    // Each page adds one line, so a log of three lines gives 3.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace testsupport
