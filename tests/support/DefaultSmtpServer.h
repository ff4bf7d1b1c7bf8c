// The default SMTP server a support report test sends through: the server at `host:port`, no
// authentication.
#pragma once

#include <string>

#include "config/CSMTPConfig.h"

namespace supporttest {

inline CSMTPConfig DefaultSmtpServer(const std::string& host, int port)
{
    CSMTPConfig server;
    server.Name = "main";
    server.Host = host;
    server.Port = port;
    server.AuthMethod = SmtpAuthNone;
    server.DefaultServer = 1;
    return server;
}

}  // namespace supporttest
