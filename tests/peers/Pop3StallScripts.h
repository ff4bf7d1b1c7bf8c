// Scripts for a ScriptedPeer playing a POP3 server over three mails (UIDs "stall-uid-1" to
// "stall-uid-3") that stalls in the middle of the third RETR, and the session after it.
#pragma once

#include <string>
#include <vector>

#include "peers/ScriptedPeer.h"

namespace testsupport {

namespace pop3script {

using Step = ScriptedPeer::Step;

// Log-in, STAT, UIDL and LIST of `mails`, then `rest`. The unique IDs are `uids`, or
// "stall-uid-1", ... when none are given; the sizes listed are `sizes`, or the mails' own.
inline std::vector<Step> Listed(const std::vector<std::string>& mails, std::vector<Step> rest,
                                const std::vector<std::string>& uids = {}, const std::vector<size_t>& sizes = {})
{
    std::string uidl = "+OK\r\n";
    std::string list = "+OK\r\n";
    size_t total = 0;
    for (size_t i = 0; i < mails.size(); ++i) {
        const std::string uid = uids.empty() ? "stall-uid-" + std::to_string(i + 1) : uids[i];
        uidl += std::to_string(i + 1) + " " + uid + "\r\n";
        const size_t listed = sizes.empty() ? mails[i].size() : sizes[i];
        list += std::to_string(i + 1) + " " + std::to_string(listed) + "\r\n";
        total += listed;
    }
    std::vector<Step> script = {ScriptedPeer::Send("+OK ready\r\n"), ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n"),
                                ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK logged in\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send("+OK " + std::to_string(mails.size()) + " " + std::to_string(total) + "\r\n"),
                                ScriptedPeer::ReadLine(), ScriptedPeer::Send(uidl + ".\r\n"), ScriptedPeer::ReadLine(),
                                ScriptedPeer::Send(list + ".\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

// Answers RETR with the whole mail, then DELE.
inline std::vector<Step> RetrieveAndDelete(const std::string& mail)
{
    return {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n" + mail + ".\r\n"), ScriptedPeer::ReadLine(),
            ScriptedPeer::Send("+OK deleted\r\n")};
}

inline std::vector<Step> Joined(std::vector<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace pop3script

// Mails 1 and 2 fetched and deleted (DELE accepted), then the third RETR sends 30 bytes and no more.
inline std::vector<ScriptedPeer::Step> Pop3StallingInThirdFetch(const std::vector<std::string>& mails)
{
    using namespace pop3script;
    return Listed(mails, Joined({RetrieveAndDelete(mails[0]), RetrieveAndDelete(mails[1]),
                                 {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK\r\n" + mails[2].substr(0, 30)),
                                  ScriptedPeer::Hang()}}));
}

// The session after the stall, as it must go: DELE 1 and DELE 2 answered, RETR 3 and DELE 3, QUIT.
inline std::vector<ScriptedPeer::Step> Pop3AfterTheStall(const std::vector<std::string>& mails)
{
    using namespace pop3script;
    return Listed(mails, Joined({{ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK deleted\r\n"),
                                  ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK deleted\r\n")},
                                 RetrieveAndDelete(mails[2]),
                                 {ScriptedPeer::ReadLine(), ScriptedPeer::Send("+OK bye\r\n"), ScriptedPeer::Hang()}}));
}

// The commands of that session after USER and PASS.
inline std::vector<std::string> Pop3CommandsAfterTheStall()
{
    return {"STAT", "UIDL", "LIST", "DELE 1", "DELE 2", "RETR 3", "DELE 3", "QUIT"};
}

}  // namespace testsupport
