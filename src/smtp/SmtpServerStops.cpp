#include "smtp/SmtpServerStops.h"

namespace {

// Breaks in a row by replies that did not come in time that stop an entry: the first may be a
// passing hitch, and the next mail deserves a session of its own.
constexpr int kTimeOutsThatStop = 2;

}  // namespace

bool SmtpServerStops::IsStopped(int index) const
{
    const auto entry = m_entries.find(index);
    return entry != m_entries.end() && entry->second.stopped;
}

void SmtpServerStops::Stop(Entry& entry, const std::string& label, const std::string& cause)
{
    if (entry.stopped)
        return;
    entry.stopped = true;
    entry.label = label;
    entry.cause = cause;
}

void SmtpServerStops::NotOpened(int index, const std::string& label, const std::string& cause)
{
    Stop(m_entries[index], label, cause);
}

bool SmtpServerStops::SessionEnded(int index, const std::string& label, SmtpBreak how, const std::string& reason)
{
    Entry& entry = m_entries[index];
    switch (how) {
    case SmtpBreak::None:
        entry.timeOutsInARow = 0;
        break;
    case SmtpBreak::ReplyTimedOut:
    case SmtpBreak::ReplyTooSlow:
    case SmtpBreak::SendTimedOut:
        if (++entry.timeOutsInARow >= kTimeOutsThatStop)
            Stop(entry, label, "session broken: " + reason);
        break;
    case SmtpBreak::DataReplyTimedOut:
        // The server took the data and did not say what became of the mail; the next mail
        // would meet the same wait.
        Stop(entry, label, "session broken: " + reason);
        break;
    case SmtpBreak::Other:
        break;
    }
    return entry.stopped;
}

std::string SmtpServerStops::StopText(int index) const
{
    const auto found = m_entries.find(index);
    if (found == m_entries.end() || !found->second.stopped)
        return {};
    return found->second.label + " " + found->second.cause;
}

std::string SmtpServerStops::TellStop(int index)
{
    const std::string text = StopText(index);
    if (text.empty())
        return {};
    Entry& entry = m_entries[index];
    if (entry.told)
        return entry.label + " stopped for this run";
    entry.told = true;
    return text;
}

std::vector<std::string> SmtpServerStops::TakeUntold()
{
    std::vector<std::string> lines;
    for (auto& [index, entry] : m_entries)
        if (entry.stopped && !entry.told)
            lines.push_back(TellStop(index));
    return lines;
}

bool SmtpServerStops::AwaitsQuitReply(int index) const
{
    const auto entry = m_entries.find(index);
    return entry == m_entries.end() || !entry->second.quitUnanswered;
}

std::string SmtpServerStops::QuitEnded(int index, const std::string& label, const std::string& unanswered)
{
    if (unanswered.empty())
        return {};
    Entry& entry = m_entries[index];
    if (entry.quitUnanswered)
        return {};
    // The mail went before QUIT; a server that never says goodbye would cost every later
    // session of the run the same wait for nothing.
    entry.quitUnanswered = true;
    return label + " left QUIT unanswered (" + unanswered +
           "); its later sessions in this run end without waiting for the answer";
}
