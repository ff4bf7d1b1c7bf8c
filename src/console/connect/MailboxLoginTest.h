// TestMailboxLogin: the console's log-in test of a mailbox account (set-up wizard and accounts
// page): connect, log in and log out again with the mailbox client the receive run uses. A
// failure is written once to the receive log (kind 0, level 1) and returned as that log text.
// Main (UI) thread only; blocks for at most the time-out per wait.
#pragma once

#include <optional>
#include <string>

#include "console/model/ConsoleBackend.h"

class CLogging;

namespace console {

// No value: logged in and out. Otherwise the logged failure text
// ("POP3 Exception OnConnectionTest: <error>, <last response>").
std::optional<std::string> TestMailboxLogin(const MailboxLogin& login, const CLogging& log);

}  // namespace console
