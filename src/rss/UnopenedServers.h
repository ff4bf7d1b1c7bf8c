// UnopenedServers: the SMTP server entries (by their index in the configuration's server list)
// that could not be opened during one RSS step: not reached, not greeted, or the log-in
// refused. The item mails ask it before each attempt, so such an entry costs the step one
// attempt, not one per item. This is the one place where the RSS step asks whether a server
// entry may be tried and tells that one could not be opened. One RSS step; main thread.
#pragma once

#include <map>
#include <string>

namespace kvRSSFramework {

class UnopenedServers {
public:
    bool MayTry(int server) const { return m_unopened.count(server) == 0; }
    // `cause`: why it could not be opened, as the attempt found it.
    void CouldNotOpen(int server, const std::string& cause) { m_unopened.emplace(server, cause); }
    // The cause given for an entry that may not be tried.
    const std::string& CauseOf(int server) const { return m_unopened.at(server); }

private:
    std::map<int, std::string> m_unopened;
};

}  // namespace kvRSSFramework
