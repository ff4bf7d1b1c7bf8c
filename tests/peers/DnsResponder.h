// A scripted DNS server on 127.0.0.1 for tests (tests/peers/dns_responder.py under
// /usr/bin/python3): answers MX and SRV queries from a table given as JSON text, NXDOMAIN and SERVFAIL
// for the names listed so, NOERROR without answers for every other name. Started by the
// constructor (which throws when it does not come up within 20 s), stopped by the destructor.
#pragma once

#include <memory>
#include <string>

#include "peers/PeerProcess.h"
#include "testsupport/TempDir.h"

namespace testsupport {

class DnsResponder {
public:
    // `tableJson`: {"mx": {"domain": [[preference, "host"], ...]}, "a": {"name": "192.0.2.1"},
    //               "srv": {"_service._tcp.domain": [[priority, weight, port, "host"], ...]},
    //               "nxdomain": ["name", ...], "servfail": ["name", ...]}
    explicit DnsResponder(const std::string& tableJson);

    int Port() const { return m_port; }

private:
    TempDir m_folder;
    std::unique_ptr<PeerProcess> m_process;
    int m_port = 0;
};

}  // namespace testsupport
