// An HTTP server for the tests: tests/peers/http_server.py (Python's http.server, run by
// /usr/bin/python3) on 127.0.0.1 with a free port, serving the files of its own temporary
// folder, optionally over TLS with a certificate of the test CA. Fixed misbehaving paths:
// "/status/<code>", "/redirect?to=<url>", "/loop" (redirects to itself), "/hang" (never
// answers), "/endless" (a body without end), "/basic/<user>/<password>/<name>" (a file
// only for Basic authorization with that user and password, else 401), "/quoting-401" (a 401
// whose reason phrase quotes back the request's login, plainly and as Base64, and its query),
// "/quoting-query-401" (the same, with the path, and the query as a web framework's page shows
// it: decoded, encoded again, HTML-escaped), "/encoded/<gzip|deflate>/<name>" (a file sent
// compressed), "/delay/<ms>/<path>" (the answer of "/<path>" after a wait),
// "/trickle/<bytes>/<ms>/<name>" (a file sent a piece at a time) and "/stall/<bytes>/<name>" (a
// file's length and its first bytes, then nothing). Stopped when the object dies.
// A server that cannot start makes the constructor throw, so the test fails.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "peers/PeerProcess.h"
#include "peers/TestCertificateAuthority.h"
#include "testsupport/TempDir.h"

namespace testsupport {

class HttpServer {
public:
    // `certificate`: serve https with it; null: plain http.
    explicit HttpServer(const ServerCertificate* certificate = nullptr);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (https with a certificate; host "localhost" then, which
    // the test certificate names).
    std::string Url(const std::string& path) const;
    // Writes a file that the server serves at "/<name>".
    void Put(const std::string& name, const std::string& content) const;
    // The request paths served so far, in order.
    std::vector<std::string> Requests() const;

private:
    TempDir m_folder;
    bool m_tls;
    int m_port = 0;
    std::unique_ptr<PeerProcess> m_process;
};

}  // namespace testsupport
