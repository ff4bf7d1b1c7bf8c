// The IMAP4 side of CPOP3Connection (RFC 3501 subset: LOGIN, SELECT, UID FETCH, UID STORE,
// EXPUNGE, LOGOUT). Replies are framed by one reader: a response ends at its line end unless
// the line announces a literal, whose bytes are then read by their count; a command ends at
// the response that carries its tag. Mail text is therefore never searched for status words.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "logging/CLogging.h"
#include "mailbox/CPOP3Connection.h"
#include "net/CPOP3Exception.h"
#include "mailbox/IMAPResponse.h"
#include "platform/SecureClear.h"

using kvEmailFramework::ClassifyImapReply;
using kvEmailFramework::ReplyClass;

namespace {

constexpr std::uint64_t kDefaultAssumedSize = 512000;
// The FETCH item of a whole mail; its reply has a mail's long grace (CReplyReader::ExpectMail).
constexpr const char* kWholeMailItem = "RFC822";
// A literal that is not the mail being fetched (a string in some other response) is held in
// memory with its response, so it is bounded like a reply line.
constexpr std::uint64_t kMaxKeptLiteral = kvEmailFramework::CReplyReader::kMaxLineLength;

// A size item's number; false when it is missing or not a number.
bool ParseSize(const std::string& text, std::uint64_t& size)
{
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), size);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

}  // namespace

std::string CPOP3Connection::NextIMAPTag()
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "a%03d", ++m_nTagCounter);
    return tag;
}

bool CPOP3Connection::ReadIMAPResponse(IMAPResponse& response, const LiteralRoute& route)
{
    response = IMAPResponse{};
    std::string line;
    if (!ReadLine(line))
        return false;
    const std::size_t blank = line.find(' ');
    response.tag = line.substr(0, std::min(blank, line.find_first_of("\r\n")));
    line.erase(0, blank == std::string::npos ? line.size() : blank + 1);
    for (;;) {
        line.resize(kvEmailFramework::WithoutLineEnd(line).size());
        response.text += line;
        const long long literalSize = AnnouncedLiteralSize(line);
        if (literalSize < 0)
            return true;
        const LiteralTarget target = route ? route(response.text) : LiteralTarget{nullptr, kMaxKeptLiteral};
        if (!ReadLiteral(static_cast<std::uint64_t>(literalSize), target, response))
            return false;
        line.clear();
        if (!ReadLine(line))
            return false;
    }
}

bool CPOP3Connection::ReadLiteral(std::uint64_t size, const LiteralTarget& target, IMAPResponse& response)
{
    if (size > target.ceiling) {
        // Its bytes stay unread: nothing after them can be matched to a command any more.
        BreakAtBound("literal of " + std::to_string(size) + " bytes, more than " + std::to_string(target.ceiling));
        return false;
    }
    response.literals.emplace_back();
    std::string& kept = response.literals.back();
    const kvEmailFramework::PieceSink keep = [&kept](std::string_view bytes) { kept.append(bytes); };
    return ReadExact(static_cast<std::size_t>(size), target.sink != nullptr ? *target.sink : keep);
}

ReplyClass CPOP3Connection::ReadTagged(const std::string& tag, const std::function<void(const IMAPResponse&)>& untagged,
                                       const LiteralRoute& route)
{
    IMAPResponse response;
    for (;;) {
        if (!ReadIMAPResponse(response, route))
            return ReplyClass::BrokenConnection;
        NoteCapabilities(response);
        if (response.tag == tag) {
            NoteResponse(response.tag + " " + response.text);
            m_lastReplyClass = ClassifyImapReply(response.text);
            return m_lastReplyClass;
        }
        if (response.tag == "*") {
            int count = 0;
            if (response.IsExists(count))
                m_nMessageCount = count;
            else if (response.literals.empty())
                NoteResponse("* " + response.text);
            if (untagged)
                untagged(response);
        }
    }
}

// Sends one literal of a command after the server's go-ahead ("+"); false when it refused.
bool CPOP3Connection::SendLiteral(const std::string& bytes, bool secret)
{
    IMAPResponse response;
    if (!ReadIMAPResponse(response))
        return false;
    if (response.tag != "+") {
        NoteResponse(response.tag + " " + response.text);
        m_lastReplyClass = ClassifyImapReply(response.text);
        return false;
    }
    SendData(bytes, secret ? "***" : "{literal}");
    return true;
}

// LOGIN with each argument as a quoted string, or as a literal when quoting cannot carry it,
// so blanks, quotes and 8-bit characters in user names and passwords work.
void CPOP3Connection::SendIMAPLogin(const std::string& tag, const std::string& user, const std::string& password)
{
    std::string command = tag + " LOGIN";
    std::string logged = command;
    struct Argument {
        const std::string& value;
        bool secret;
    };
    for (const Argument& argument : {Argument{user, false}, Argument{password, true}}) {
        std::string quoted;
        const bool canQuote = QuoteIMAPString(argument.value, quoted);
        // A server may quote the password back as it was sent (a quoted string's escapes are
        // among its shapes) or as it read it.
        if (argument.secret)
            NoteSentPassword(argument.value, user);
        if (canQuote) {
            command += " " + quoted;
            logged += argument.secret ? " ***" : " " + quoted;
            platform::SecureClear(quoted);
            continue;
        }
        const std::string announce = " {" + std::to_string(argument.value.size()) + "}\r\n";
        // Appended in place: a temporary copy would keep the text past its wiping.
        command += announce;
        SendData(command, logged + announce);
        platform::SecureClear(command);
        command.clear();
        logged.clear();
        if (!SendLiteral(argument.value, argument.secret))
            RaiseForLastReply(IDS_POP3_UNEXPECTED_LOGIN);
    }
    command += "\r\n";
    SendData(command, logged);
    platform::SecureClear(command);
}

void CPOP3Connection::LoginIMAP(const std::string& user, const std::string& password)
{
    IMAPResponse greeting;
    if (!ReadIMAPResponse(greeting)) {
        NoteMissingGreeting();
        RaiseForLastReply(IDS_POP3_UNEXPECTED_LOGIN);
    }
    NoteResponse(greeting.tag + " " + greeting.text);
    NoteCapabilities(greeting);
    m_lastReplyClass = greeting.tag == "*" ? ClassifyImapReply(greeting.text) : ReplyClass::PermanentFailure;
    if (m_lastReplyClass != ReplyClass::Accepted)
        RaiseForLastReply(IDS_POP3_UNEXPECTED_LOGIN);

    // RFC 3501 section 6.2.3: where the server announces LOGINDISABLED the client must not send
    // LOGIN, which would carry the password in clear. There is no STARTTLS here. A greeting
    // without capabilities leaves only asking for them.
    const bool greetingNamedCapabilities = !m_capabilities.empty();
    if (!greetingNamedCapabilities)
        AskCapabilities();
    if (HasCapability("LOGINDISABLED"))
        Raise(IDS_POP3_UNEXPECTED_LOGIN,
              "the server accepts log-ins only over TLS (LOGINDISABLED): use IMAP over TLS for this account "
              "(servertype SIMAP, port 993)",
              ReplyClass::PermanentFailure);
    // Capabilities may change with the log-in (RFC 3501 section 7.2.1): those asked for before
    // it are asked for again after it unless the LOGIN reply names them.
    if (!greetingNamedCapabilities)
        m_capabilities.clear();

    const std::string loginTag = NextIMAPTag();
    SendIMAPLogin(loginTag, user, password);
    if (ReadTagged(loginTag, nullptr) != ReplyClass::Accepted) {
        LogPOP3("LOGIN fehlgeschlagen IMAP server");
        RaiseForLastReply(IDS_POP3_UNEXPECTED_LOGIN);
    }
    // Most servers name their capabilities in the LOGIN reply; the others are asked, since
    // the closing expunge depends on UIDPLUS.
    if (m_capabilities.empty())
        AskCapabilities();
    const std::string selectTag = NextIMAPTag();
    SendData(selectTag + " SELECT INBOX\r\n");
    const auto noteValidity = [this](const IMAPResponse& response) { response.UidValidity(m_strUidValidity); };
    if (ReadTagged(selectTag, noteValidity) != ReplyClass::Accepted) {
        LogPOP3("could not get 'select inbox' command response");
        RaiseForLastReply(IDS_POP3_UNEXPECTED_LOGIN);
    }
}

platform::Result<void> CPOP3Connection::ListIMAP(int& found)
{
    m_uids.clear();
    m_sizes.clear();
    m_arrivals.clear();
    found = 0;
    if (m_nMessageCount > 0) {
        const std::string tag = NextIMAPTag();
        SendData(tag + " UID FETCH 1:* (UID RFC822.SIZE INTERNALDATE)\r\n");
        std::optional<std::string> invalidUid;
        const auto collect = [this, &invalidUid](const IMAPResponse& response) {
            std::map<std::string, std::string> items;
            IMAPResponse copy = response;
            if (!copy.TakeFetchItems(items) || items.count("UID") == 0)
                return;
            // The UID goes into later FETCH and STORE commands as it is: "1:*" there would
            // flag every mail of the inbox as deleted.
            if (!IsIMAPUid(items["UID"])) {
                invalidUid = invalidUid.value_or(items["UID"]);
                return;
            }
            m_uids.push_back(items["UID"]);
            std::uint64_t size = 0;
            m_sizes.push_back(ParseSize(items["RFC822.SIZE"], size) ? size : AssumedSize());
            m_arrivals.push_back(ParseIMAPDateTime(items["INTERNALDATE"]));
        };
        const bool listed = ReadTagged(tag, collect) == ReplyClass::Accepted;
        if (!listed || invalidUid) {
            LogPOP3(listed ? "IMAP server sent a UID that is not a number; the list is refused"
                                  : "Failed to send the STAT command to the IMAP server");
            m_uids.clear();
            m_sizes.clear();
            m_arrivals.clear();
            m_lastReplyClass = kvEmailFramework::FailureClassOf(m_lastReplyClass);
            platform::Failure failure = ImapFailure(IDS_POP3_LIST_RECEIVE_FAILED, IDS_POP3_UNEXPECTED_LIST);
            // The tagged reply accepted the listing; what was wrong is the UID.
            if (listed)
                failure.text = "the server listed a UID that is not a number: '" + Masked(*invalidUid) + "'";
            return failure;
        }
    }
    found = static_cast<int>(m_uids.size());
    m_bListDone = m_bStatDone = m_bUIDLDone = true;
    return {};
}

std::uint64_t CPOP3Connection::GetMessageSizeIMAP(int n)
{
    if (n < 1)
        throw std::invalid_argument("mail number " + std::to_string(n));
    if (static_cast<std::size_t>(n) > m_uids.size())
        return 0;
    const std::string& uid = m_uids[static_cast<std::size_t>(n) - 1];
    const std::string tag = NextIMAPTag();
    SendData(tag + " UID FETCH " + uid + " (RFC822.SIZE)\r\n");
    std::string size;
    ReadTagged(tag, [&](const IMAPResponse& response) {
        std::map<std::string, std::string> items;
        IMAPResponse copy = response;
        if (copy.TakeFetchItems(items) && items["UID"] == uid)
            size = items["RFC822.SIZE"];
    });
    std::uint64_t value = 0;
    return ParseSize(size, value) ? value : AssumedSize();
}

// The size of a mail the server gives none for: the receive size limit, else 500 KB.
std::uint64_t CPOP3Connection::AssumedSize() const
{
    return m_nMailSizeKBCopy > 0 ? static_cast<std::uint64_t>(m_nMailSizeKBCopy) * 1024 : kDefaultAssumedSize;
}

platform::Result<void> CPOP3Connection::FetchLiteral(int n, const std::string& item, const MailChunkSink& sink)
{
    if (n < 1)
        throw std::invalid_argument("mail number " + std::to_string(n));
    if (static_cast<std::size_t>(n) > m_uids.size())
        return NotListed(n);
    const std::size_t index = static_cast<std::size_t>(n) - 1;
    const std::string uid = m_uids[index];
    // The ceiling keeps a literal within what a server can store, whatever size the listing
    // named (a header's, within what memory should hold); the count the literal announces
    // earns its reply no time.
    const std::uint64_t ceiling = FetchCeiling(index < m_sizes.size() ? m_sizes[index] : AssumedSize(),
                                               item == kWholeMailItem ? Fetched::Mail : Fetched::Header);
    const std::string tag = NextIMAPTag();
    SendData(tag + " UID FETCH " + uid + " (" + item + ")\r\n");
    if (item == kWholeMailItem)
        m_reader.ExpectMail();
    // The first literal announced as this mail's item goes to the sink as it arrives; any other
    // literal is kept in its response as usual.
    bool streamed = false;
    const LiteralRoute route = [&](const std::string& textBefore) {
        if (streamed || !AnnouncesFetchLiteral(textBefore, item, uid))
            return LiteralTarget{nullptr, kMaxKeptLiteral};
        streamed = true;
        return LiteralTarget{&sink, ceiling};
    };
    bool found = false;
    const ReplyClass status = ReadTagged(
        tag,
        [&](const IMAPResponse& response) {
            std::map<std::string, std::string> items;
            IMAPResponse copy = response;
            found = found || (streamed && copy.TakeFetchItems(items) && items["UID"] == uid && items.count(item) != 0);
        },
        route);
    if (status != ReplyClass::Accepted || !found) {
        LogPOP3("Error retrieving the RETR response: " + m_strLastResponse);
        m_lastReplyClass = kvEmailFramework::FailureClassOf(m_lastReplyClass);
        return ImapFailure(IDS_POP3_RETR_RECEIVE_FAILED, IDS_POP3_UNEXPECTED_RETR);
    }
    return {};
}

platform::Result<void> CPOP3Connection::FetchLiteralInto(int n, const std::string& item, CPOP3Buffer& buffer)
{
    buffer.clear();
    auto fetched = FetchLiteral(n, item, [&buffer](std::string_view bytes) { buffer.append(bytes); });
    if (!fetched)
        buffer.clear();
    return fetched;
}

platform::Result<void> CPOP3Connection::RetrieveIMAP(int n, const MailChunkSink& sink)
{
    return FetchLiteral(n, kWholeMailItem, sink);
}

platform::Result<void> CPOP3Connection::RetrieveIMAP(int n, CPOP3Buffer& buffer)
{
    return FetchLiteralInto(n, kWholeMailItem, buffer);
}

platform::Result<void> CPOP3Connection::RetrieveHeaderIMAP(int n, CPOP3Buffer& buffer)
{
    return FetchLiteralInto(n, "RFC822.HEADER", buffer);
}

platform::Result<void> CPOP3Connection::DeleteIMAP(int n)
{
    if (n < 1)
        throw std::invalid_argument("mail number " + std::to_string(n));
    if (static_cast<std::size_t>(n) > m_uids.size())
        return NotListed(n);
    LogPOP3("IMAP Delete " + std::to_string(n) + " ");
    // By UID: sequence numbers shift when another session expunges meanwhile.
    const std::string tag = NextIMAPTag();
    const std::string& uid = m_uids[static_cast<std::size_t>(n) - 1];
    SendData(tag + " UID STORE " + uid + " +FLAGS.SILENT (\\Deleted)\r\n");
    if (ReadTagged(tag, nullptr) != ReplyClass::Accepted)
        return ImapFailure(IDS_POP3_UNEXPECTED_DELE, IDS_POP3_UNEXPECTED_DELE);
    m_markedUids.push_back(uid);
    return {};
}

platform::Failure CPOP3Connection::ImapFailure(int receiveFailedId, int refusedId) const
{
    const int id = m_lastReplyClass == ReplyClass::BrokenConnection ? receiveFailedId : refusedId;
    // After a time-out the last response may be the answer to an earlier command (a literal's
    // bytes go to its sink, not into the response), which would pass for this command's answer.
    const std::string text = !m_bTimedOut      ? m_strLastResponse
                             : m_bAnswerBegun ? "no whole answer within the time-out"
                                              : "no answer within the time-out";
    return platform::ReplyFailure(m_lastReplyClass, MakePOP3ResultCode(kPOP3FacilityString, id), text);
}

platform::Failure CPOP3Connection::NotListed(int n)
{
    return platform::PermanentFailure("mail number " + std::to_string(n) + " is past the UID list");
}

void CPOP3Connection::AskCapabilities()
{
    const std::string capabilityTag = NextIMAPTag();
    SendData(capabilityTag + " CAPABILITY\r\n");
    if (ReadTagged(capabilityTag, nullptr) == ReplyClass::BrokenConnection)
        RaiseForLastReply(IDS_POP3_UNEXPECTED_LOGIN);
}

void CPOP3Connection::NoteCapabilities(const IMAPResponse& response)
{
    std::vector<std::string> names;
    if (response.Capabilities(names))
        m_capabilities = std::move(names);
}

bool CPOP3Connection::HasCapability(const std::string& name) const
{
    return std::find(m_capabilities.begin(), m_capabilities.end(), name) != m_capabilities.end();
}

std::string CPOP3Connection::ExpungeCommand() const
{
    if (!HasCapability("UIDPLUS"))
        return "EXPUNGE";
    return m_markedUids.empty() ? std::string() : "UID EXPUNGE " + IMAPUidSet(m_markedUids);
}

void CPOP3Connection::DisconnectIMAP(bool sendClosingCommands, Refusal& refusal)
{
    if (!m_bIMAPConnected) {
        LogPOP3("CPOP3Connection, IMAP Already disconnected");
        return;
    }
    LogPOP3("IMAP Disconnect.");
    if (!sendClosingCommands)
        return;
    const std::string expunge = ExpungeCommand();
    const std::string expungeTag = expunge.empty() ? std::string() : NextIMAPTag();
    try {
        if (!expunge.empty())
            SendData(expungeTag + " " + expunge + "\r\n");
    } catch (const CPOP3Exception&) {
        LogPOP3("Failed to send the expunge command to the IMAP server");
        throw;
    }
    if (!expunge.empty() && ReadTagged(expungeTag, nullptr) != ReplyClass::Accepted) {
        refusal = {MakePOP3ResultCode(kPOP3FacilityString, IDS_POP3_UNEXPECTED_QUIT), m_strLastResponse,
                   m_lastReplyClass};
        // After a time-out no reply can be matched to LOGOUT any more; the refusal above is
        // the cause the caller learns.
        if (m_bOutOfStep)
            return;
    }
    const std::string logoutTag = NextIMAPTag();
    SendData(logoutTag + " LOGOUT\r\n");
    try {
        ReadTagged(logoutTag, nullptr);
    } catch (const CPOP3Exception& failure) {
        // The mails are expunged already; a server that closes before its LOGOUT reply is done.
        LogPOP3("IMAP LOGOUT reply missing: " + failure.GetErrorMessage());
    }
}
