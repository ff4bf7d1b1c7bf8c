/*
 * Keeps one command's state for each configured update server and answers whether another attempt
 * may start. The constructor records the start time and the prompt time the client has already
 * spent, so CommandTimeLeft measures only this command's time, net of prompts. Failed counts
 * failures and drops a server on a time-out. SetTimeLeft stores what remains of a server's budget,
 * and TryServer hands that back to the client on the next attempt. FailureLines turns the counts
 * into log lines in the settings' order.
 */
#include "update/ServerAttempts.h"

#include <algorithm>

namespace update {

ServerAttempts::ServerAttempts(const UpdateSettings& settings, const CInternet& internet)
    : m_internet(internet),
      m_commandTimeout(settings.commandTimeout),
      m_began(std::chrono::steady_clock::now()),
      m_promptsBefore(internet.TimeInPrompts())
{
    // A server named twice in the settings is kept once, at its first position.
    for (const std::string& server : settings.servers)
        if (Find(server) == nullptr)
            m_servers.push_back({server, settings.serverTimeout, false, 0, {}});
}

ServerAttempts::Server* ServerAttempts::Find(const std::string& name)
{
    const auto found = std::find_if(m_servers.begin(), m_servers.end(), [&](const Server& s) { return s.name == name; });
    return found == m_servers.end() ? nullptr : &*found;
}

const ServerAttempts::Server* ServerAttempts::Find(const std::string& name) const
{
    // The const overload reuses the non-const search, which modifies nothing.
    return const_cast<ServerAttempts*>(this)->Find(name);
}

bool ServerAttempts::CommandTimeLeft() const
{
    // Prompt time since construction is subtracted; e.g. 90 s elapsed with 40 s in prompts counts
    // as 50 s against the command timeout.
    const auto prompts = m_internet.TimeInPrompts() - m_promptsBefore;
    return std::chrono::steady_clock::now() - m_began - prompts < m_commandTimeout;
}

bool ServerAttempts::MayTry(const std::string& server) const
{
    const Server* known = Find(server);
    // An unknown server name may never be tried.
    return known != nullptr && !known->dropped && CommandTimeLeft();
}

bool ServerAttempts::MayTryAny() const
{
    return std::any_of(m_servers.begin(), m_servers.end(), [this](const Server& s) { return MayTry(s.name); });
}

std::chrono::milliseconds ServerAttempts::TimeLeftFor(const std::string& server) const
{
    const Server* known = Find(server);
    // An unknown server reports zero time left.
    return known != nullptr ? known->left : std::chrono::milliseconds::zero();
}

void ServerAttempts::SetTimeLeft(const std::string& server, std::chrono::milliseconds left)
{
    if (Server* known = Find(server))
        known->left = left;
}

void ServerAttempts::Failed(const std::string& server, const std::string& why, bool timedOut)
{
    Server* known = Find(server);
    if (known == nullptr)
        return;
    ++known->failures;
    known->lastFailure = why;
    // A dropped server stays dropped; a later failure without a time-out does not restore it.
    known->dropped = known->dropped || timedOut;
}

bool ServerAttempts::EveryServerDropped() const
{
    // An empty server list does not count as every server dropped, so the caller falls back to its
    // general message.
    return !m_servers.empty() && std::all_of(m_servers.begin(), m_servers.end(), [](const Server& s) { return s.dropped; });
}

std::vector<std::string> ServerAttempts::FailureLines() const
{
    std::vector<std::string> lines;
    for (const Server& server : m_servers) {
        // Servers without a failure get no line.
        if (server.failures == 0)
            continue;
        std::string line = "Update check: " + server.name + ": " + server.lastFailure;
        // The count appears only from the second failure on, e.g. " (3 attempts failed)".
        if (server.failures > 1)
            line += " (" + std::to_string(server.failures) + " attempts failed)";
        if (server.dropped)
            line += "; not asked again by this update command";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace update
