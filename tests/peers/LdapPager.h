// A directory server whose paged search never ends, for the faults real servers do not make:
// tests/peers/ldap_pager.py (run by /usr/bin/python3) on 127.0.0.1 with a free port, ldaps with
// the test CA's localhost certificate. A simple bind is accepted, the rootDSE names
// SlapdServer's naming context, and every subtree search answers one user entry per page with
// a cookie that asks for more: the same one each time (Cookie::Repeat), a new one each page
// (Cookie::Endless), or a new one until the `lastPage`th page, which ends the search
// (Cookie::Ends: a directory read whole), optionally after a delay. Bind::Silent never answers
// the bind. Stopped when the object dies; a server that cannot start makes the constructor
// throw, so the test fails.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "peers/PeerProcess.h"
#include "testsupport/TempDir.h"

namespace testsupport {

class LdapPager {
public:
    enum class Cookie { Repeat, Endless, Ends };
    enum class Bind { Answered, Silent };

    explicit LdapPager(Cookie cookie, std::chrono::milliseconds pageDelay = std::chrono::milliseconds(0),
                       int lastPage = 0, Bind bind = Bind::Answered);
    LdapPager(const LdapPager&) = delete;
    LdapPager& operator=(const LdapPager&) = delete;
    ~LdapPager();

    std::string LdapsUri() const { return "ldaps://127.0.0.1:" + std::to_string(m_port); }
    // The pages of subtree searches served so far.
    int PagesServed() const;

private:
    TempDir m_folder;
    int m_port = 0;
    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace testsupport
