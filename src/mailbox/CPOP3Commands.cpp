// The POP3 side of CPOP3Connection: log-in (USER/PASS, APOP), STAT, LIST, UIDL, RETR, TOP,
// DELE and QUIT (RFC 1939).
#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "logging/CLogging.h"
#include "mailbox/CPOP3Connection.h"
#include "net/CPOP3Exception.h"
#include "platform/SecureClear.h"
#include "util/CMD5.h"

using kvEmailFramework::ClassifyPop3Reply;
using kvEmailFramework::ReplyClass;
using kvEmailFramework::WithoutLineEnd;

namespace {

// Overwrites a string that held a secret when the scope ends, also when a command throws.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& secret) : m_secret(secret) {}
    ~WipeOnExit() { platform::SecureClear(m_secret); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& m_secret;
};

bool HasLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// RFC 1939 APOP: MD5 over the greeting's timestamp followed by the password, 32 lower-case
// hex digits; "" when the digest cannot be computed.
std::string ApopDigest(const std::string& timestamp, const std::string& password)
{
    std::string input = timestamp + password;
    WipeOnExit wipeInput(input);
    CMD5::Digest digest{};
    if (!CMD5().Hash(input, digest))
        return {};
    std::string text = CMD5::ToHexString(digest);
    std::fill(digest.begin(), digest.end(), 0);
    return text;
}

// The "<...>" timestamp of an APOP greeting, "" when there is none.
std::string ApopTimestamp(const std::string& greeting)
{
    const size_t open = greeting.find('<');
    const size_t close = open == std::string::npos ? std::string::npos : greeting.find('>', open);
    return close == std::string::npos ? std::string() : greeting.substr(open, close - open + 1);
}

// A LIST or UIDL reply of a mailbox with a million mails takes some 20 MB.
constexpr std::uint64_t kMaxListingBytes = 64u << 20;

// "<number> <word>" of a LIST or UIDL line (blanks or tabs between, around); false for
// any other shape.
bool SplitListLine(const std::string& line, int& number, std::string& word)
{
    const std::string text(WithoutLineEnd(line));
    const size_t gap = text.find_first_of(" \t");
    const size_t wordStart = gap == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", gap);
    if (wordStart == std::string::npos)
        return false;
    const size_t wordEnd = text.find_first_of(" \t", wordStart);
    if (wordEnd != std::string::npos && text.find_first_not_of(" \t", wordEnd) != std::string::npos)
        return false;
    word = text.substr(wordStart, wordEnd == std::string::npos ? std::string::npos : wordEnd - wordStart);
    const auto parsed = std::from_chars(text.data(), text.data() + gap, number);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + gap && number > 0;
}

// RFC 1939: a unique-id is 1 to 70 characters from 0x21 to 0x7E.
bool IsValidUid(const std::string& uid)
{
    if (uid.empty() || uid.size() > 70)
        return false;
    for (const char c : uid)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

}  // namespace

bool CPOP3Connection::ReadResponse(std::string& reply)
{
    reply.clear();
    if (!ReadLine(reply))
        return false;
    NoteResponse(reply);
    m_lastReplyClass = ClassifyPop3Reply(reply);
    return m_lastReplyClass == ReplyClass::Accepted;
}

void CPOP3Connection::SimpleCommand(const std::string& command, const std::string& logged, int refusedId)
{
    SendData(command, logged);
    std::string reply;
    if (!ReadResponse(reply))
        RaiseForLastReply(refusedId);
}

void CPOP3Connection::LoginPOP3(const std::string& user, const std::string& password, bool apop)
{
    std::string greeting;
    if (!ReadResponse(greeting)) {
        LogPOP3("Failed to read the command response from the POP3 server");
        NoteMissingGreeting();
        RaiseForLastReply(IDS_POP3_UNEXPECTED_LOGIN);
    }
    // A line break in a credential would start a command of its own on the server.
    if (HasLineBreak(user) || HasLineBreak(password))
        Raise(IDS_POP3_UNEXPECTED_LOGIN, "user name or password contains a line break",
              ReplyClass::PermanentFailure);
    if (apop) {
        const std::string timestamp = ApopTimestamp(greeting);
        if (timestamp.empty())
            Raise(IDS_POP3_UNEXPECTED_LOGIN, m_strLastResponse, ReplyClass::PermanentFailure);
        std::string digest = ApopDigest(timestamp, password);
        WipeOnExit wipeDigest(digest);
        if (digest.empty())
            ThrowPOP3Exception(kPOP3FacilitySystem, ENOMEM, "", m_log, ReplyClass::TemporaryFailure);
        std::string command = "APOP " + user + " " + digest + "\r\n";
        WipeOnExit wipeCommand(command);
        NoteSentPassword(password, user);
        NoteSentSecret(digest);
        SimpleCommand(command, "APOP " + user + " ***", IDS_POP3_UNEXPECTED_LOGIN);
        return;
    }
    SimpleCommand("USER " + user + "\r\n", "USER " + user, IDS_POP3_UNEXPECTED_LOGIN);
    std::string command = "PASS " + password + "\r\n";
    WipeOnExit wipeCommand(command);
    NoteSentPassword(password, user);
    SimpleCommand(command, "PASS ***", IDS_POP3_UNEXPECTED_LOGIN);
}

void CPOP3Connection::Stat(int& count, std::uint64_t& size)
{
    // A refused STAT counts as a reply that did not come (398); 408 is for a reply that
    // accepted but cannot be read.
    const std::string reply = CommandWithStatus("STAT\r\n", IDS_POP3_STAT_RECEIVE_FAILED, IDS_POP3_STAT_RECEIVE_FAILED);
    const std::string text(WithoutLineEnd(reply));
    const char* cursor = text.data() + 3;
    const char* end = text.data() + text.size();
    while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
        ++cursor;
    const auto countParsed = std::from_chars(cursor, end, count);
    cursor = countParsed.ptr;
    while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
        ++cursor;
    const auto sizeParsed = std::from_chars(cursor, end, size);
    if (countParsed.ec != std::errc() || sizeParsed.ec != std::errc() || count < 0)
        Raise(IDS_POP3_UNEXPECTED_STAT, m_strLastResponse, ReplyClass::PermanentFailure);
    m_nMessageCount = count;
    m_bStatDone = true;
}

void CPOP3Connection::EnsureStat()
{
    if (m_bStatDone)
        return;
    int count = 0;
    std::uint64_t size = 0;
    Stat(count, size);
}

// Reads the lines of a multi-line reply up to its terminating "." line, undoing the
// byte-stuffing of lines that begin with a dot (RFC 1939 section 3). Lines go on in pieces as
// they arrive, so neither a long line nor a long mail is held here.
void CPOP3Connection::ReadMultiline(const MailChunkSink& sink, std::uint64_t ceiling, std::string_view what,
                                    int receiveFailedId)
{
    std::uint64_t total = 0;
    for (bool ended = false; !ended;) {
        bool lineStart = true;
        const bool read = ReadLineInPieces([&](std::string_view piece) {
            if (lineStart) {
                lineStart = false;
                ended = piece == ".\r\n" || piece == ".\n";
                if (ended)
                    return;
                if (piece.front() == '.')
                    piece.remove_prefix(1);
            }
            total += piece.size();
            if (total > ceiling)
                RaiseTooLarge(receiveFailedId, what, ceiling);
            sink(piece);
        });
        if (!read)
            RaiseForLastReply(receiveFailedId);
    }
}

// Twice the listed size and some slack: line ends listed as bare LF travel as CR LF, which at
// most doubles a size, and RFC 1939 sizes may be approximate.
std::uint64_t CPOP3Connection::ListedCeiling(std::uint64_t listedSize)
{
    constexpr std::uint64_t kSlack = 64 * 1024;
    return listedSize > (UINT64_MAX - kSlack) / 2 ? UINT64_MAX : 2 * listedSize + kSlack;
}

// A listed size is no bound: a server may list a mail too small (even as 0 bytes) and still
// send it whole. A mail is cut only past m_maxMailBytes, or past its ListedCeiling where that
// is more. A server that streams without end meets the reply's deadline first, which counts
// only what arrived.
std::uint64_t CPOP3Connection::MailCeiling(std::uint64_t listedSize) const
{
    return std::max(ListedCeiling(listedSize), m_maxMailBytes);
}

// A header is collected in memory, so the listed size bounds it after all (with a floor for a
// mail listed too small), and never past what a mail may have: a server cannot fill the memory
// with a header however fast it sends.
std::uint64_t CPOP3Connection::HeaderCeiling(std::uint64_t listedSize) const
{
    constexpr std::uint64_t kHeaderFloor = 1024 * 1024;
    return std::min(std::max(ListedCeiling(listedSize), kHeaderFloor), m_maxMailBytes);
}

std::uint64_t CPOP3Connection::FetchCeiling(std::uint64_t listedSize, Fetched fetched) const
{
    return fetched == Fetched::Header ? HeaderCeiling(listedSize) : MailCeiling(listedSize);
}

// The rest of the reply stays unread, so the session is out of step and ends without
// deleting anything.
void CPOP3Connection::RaiseTooLarge(int id, std::string_view what, std::uint64_t ceiling)
{
    BreakAtBound(std::string(what) + " larger than " + std::to_string(ceiling) + " bytes");
    Raise(id, m_strLastResponse, ReplyClass::BrokenConnection);
}

// Sends a command whose reply starts with a status line; returns that line. A reply that does
// not arrive (in time) raises `receiveFailedId`, a negative one `refusedId`.
std::string CPOP3Connection::CommandWithStatus(const std::string& command, int receiveFailedId, int refusedId,
                                               Fetched fetched)
{
    SendData(command);
    if (fetched == Fetched::Mail)
        m_reader.ExpectMail();
    std::string status;
    if (!ReadLine(status))
        RaiseForLastReply(receiveFailedId);
    NoteResponse(std::string(WithoutLineEnd(status)));
    m_lastReplyClass = ClassifyPop3Reply(status);
    if (m_lastReplyClass != ReplyClass::Accepted)
        RaiseForLastReply(refusedId);
    return status;
}

// LIST and UIDL: one "<number> <word>" per line, each line read on its own.
std::vector<std::pair<int, std::string>> CPOP3Connection::ReadListing(const std::string& command, int receiveFailedId,
                                                                      int refusedId)
{
    EnsureStat();
    const std::string status = CommandWithStatus(command, receiveFailedId, refusedId);
    std::string body;
    ReadMultiline([&body](std::string_view piece) { body.append(piece); }, kMaxListingBytes, "listing",
                  receiveFailedId);
    // The whole listing is the last response, as the caller's error texts show it.
    m_strLastResponse = Masked(status + body + ".\r\n");
    std::vector<std::pair<int, std::string>> entries;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = body.find('\n', start);
        const std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        start = end == std::string::npos ? body.size() : end + 1;
        int number = 0;
        std::string word;
        if (!SplitListLine(line, number, word))
            Raise(refusedId, Masked(line), ReplyClass::PermanentFailure);
        entries.emplace_back(number, std::move(word));
    }
    return entries;
}

void CPOP3Connection::List()
{
    const auto entries = ReadListing("LIST\r\n", IDS_POP3_LIST_RECEIVE_FAILED, IDS_POP3_UNEXPECTED_LIST);
    // Numbers past the lines that arrived can only stand for mails deleted in this session
    // (RFC 1939 keeps the numbers of the others), so the list grows by no number the server
    // merely sent: neither the STAT count nor a LIST number can make us reserve memory.
    const std::size_t limit = entries.size() + m_nDeletedCount;
    m_sizes.assign(entries.size(), 0);
    for (const auto& [number, sizeText] : entries) {
        std::uint64_t size = 0;
        const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
        if (parsed.ec != std::errc() || parsed.ptr != sizeText.data() + sizeText.size() ||
            static_cast<std::size_t>(number) > limit)
            Raise(IDS_POP3_UNEXPECTED_LIST, Masked(std::to_string(number) + " " + sizeText),
                  ReplyClass::PermanentFailure);
        if (static_cast<std::size_t>(number) > m_sizes.size())
            m_sizes.resize(static_cast<std::size_t>(number), 0);
        m_sizes[static_cast<std::size_t>(number) - 1] = size;
    }
    m_bListDone = true;
}

void CPOP3Connection::ListUIDs()
{
    const auto entries = ReadListing("UIDL\r\n", IDS_POP3_UIDL_RECEIVE_FAILED, IDS_POP3_UNEXPECTED_UIDL);
    if (entries.size() < static_cast<std::size_t>(m_nMessageCount))
        Raise(IDS_POP3_UNEXPECTED_UIDL, m_strLastResponse, ReplyClass::PermanentFailure);
    m_uids.assign(entries.size(), std::string());
    for (const auto& [number, uid] : entries) {
        if (!IsValidUid(uid) || static_cast<std::size_t>(number) > m_uids.size())
            Raise(IDS_POP3_UNEXPECTED_UIDL, Masked(std::to_string(number) + " " + uid), ReplyClass::PermanentFailure);
        m_uids[static_cast<std::size_t>(number) - 1] = uid;
    }
    for (const std::string& uid : m_uids)
        if (uid.empty())
            Raise(IDS_POP3_UNEXPECTED_UIDL, m_strLastResponse, ReplyClass::PermanentFailure);
    m_bUIDLDone = true;
}

void CPOP3Connection::CheckNumber(int n, std::size_t listSize) const
{
    if (n < 1 || static_cast<std::size_t>(n) > listSize)
        throw std::invalid_argument("mail number " + std::to_string(n) + " outside 1.." + std::to_string(listSize));
}

std::uint64_t CPOP3Connection::GetMessageSize(int n)
{
    if (!m_bListDone)
        List();
    CheckNumber(n, m_sizes.size());
    return m_sizes[static_cast<std::size_t>(n) - 1];
}

std::string CPOP3Connection::GetMessageUID(int n)
{
    if (!m_bUIDLDone)
        ListUIDs();
    CheckNumber(n, m_uids.size());
    return m_uids[static_cast<std::size_t>(n) - 1];
}

void CPOP3Connection::RetrieveWith(const std::string& command, int n, Fetched fetched, const MailChunkSink& sink)
{
    const std::uint64_t listedSize = GetMessageSize(n);
    CommandWithStatus(command, IDS_POP3_RETR_RECEIVE_FAILED, IDS_POP3_UNEXPECTED_RETR, fetched);
    ReadMultiline(sink, FetchCeiling(listedSize, fetched), fetched == Fetched::Header ? "header" : "mail",
                  IDS_POP3_RETR_RECEIVE_FAILED);
}

// Fills `buffer` through the sink, reserving room by the listed size up to a cap, so a size a
// server made up cannot make us reserve memory the mail never fills.
void CPOP3Connection::RetrieveInto(const std::string& command, int n, Fetched fetched, CPOP3Buffer& buffer)
{
    buffer.clear();
    buffer.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(GetMessageSize(n) + 4096, 64u << 20)));
    RetrieveWith(command, n, fetched, [&buffer](std::string_view piece) { buffer.append(piece); });
}

void CPOP3Connection::Retrieve(int n, const MailChunkSink& sink)
{
    RetrieveWith("RETR " + std::to_string(n) + "\r\n", n, Fetched::Mail, sink);
}

void CPOP3Connection::Retrieve(int n, CPOP3Buffer& buffer)
{
    RetrieveInto("RETR " + std::to_string(n) + "\r\n", n, Fetched::Mail, buffer);
}

// The header alone is a small part of the mail: its reply keeps the grace of any reply.
void CPOP3Connection::RetrieveHeader(int n, CPOP3Buffer& buffer)
{
    RetrieveInto("TOP " + std::to_string(n) + " 0\r\n", n, Fetched::Header, buffer);
}

void CPOP3Connection::Delete(int n)
{
    if (!m_bListDone)
        List();
    CheckNumber(n, m_sizes.size());
    SimpleCommand("DELE " + std::to_string(n) + "\r\n", "DELE " + std::to_string(n), IDS_POP3_UNEXPECTED_DELE);
    ++m_nDeletedCount;
}

void CPOP3Connection::DisconnectPOP3(bool sendClosingCommands, Refusal& refusal)
{
    if (!m_bPOP3Connected) {
        LogPOP3("CPOP3Connection, Already disconnected");
        return;
    }
    if (!sendClosingCommands)
        return;
    // Deletions take effect only when the server answers QUIT with +OK (UPDATE state).
    try {
        SendData("QUIT\r\n");
    } catch (const CPOP3Exception&) {
        LogPOP3("Failed to send the QUIT command to the POP3 server");
        throw;
    }
    std::string reply;
    if (!ReadResponse(reply))
        refusal = {MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_UNEXPECTED_QUIT), m_strLastResponse,
                   m_lastReplyClass};
}
