// The greeting and authentication steps of CSMTPConnection: EHLO/HELO, the choice of the AUTH
// mechanism and the CRAM-MD5, LOGIN, PLAIN and NTLM exchanges. Every line that carries a
// credential is sent through SendSecretLine: logged and recorded as "***", masked in the
// replies that follow, wiped after use.
#include <algorithm>
#include <charconv>
#include <optional>

#include "config/CSMTPConfig.h"
#include "logging/CLogging.h"
#include "smtp/CSMTPConnection.h"
#include "net/CSMTPException.h"
#include "platform/SecureClear.h"
#include "util/CMD5.h"
#include "util/CUtility.h"
#include "util/Text.h"

using namespace kvEmailFramework;

namespace {

std::string Base64Line(std::string_view bytes)
{
    _EncodedData encoded = CUtility::Base64Encode(bytes, CUtility::Base64NoLineBreaks);
    std::string line = encoded.bytes + "\r\n";
    FreeEncodedBuffer(encoded);
    return line;
}

// The argument of the extension `keyword` in an EHLO reply ("" when it has none); nothing when
// the reply does not announce it. Servers put an extension on any line of the reply, the last one
// included, and some still write AUTH as "AUTH=" (pre-RFC 4954 clients); keywords are
// case-insensitive.
std::optional<std::string> EhloExtension(std::string_view reply, std::string_view keyword)
{
    while (!reply.empty()) {
        const size_t end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        reply.remove_prefix(end == std::string_view::npos ? reply.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t after = 4 + keyword.size();
        if (line.size() < after || !util::StartsWithNoCase(line.substr(4), keyword) ||
            (line.size() > after && line[after] != ' ' && line[after] != '='))
            continue;
        return util::Trim(line.substr(std::min(line.size(), after + 1)));
    }
    return std::nullopt;
}

// SIZE without an argument or with 0 announces no fixed limit (RFC 1870).
std::optional<std::uint64_t> SizeLimitOf(std::string_view ehloReply)
{
    const std::optional<std::string> size = EhloExtension(ehloReply, "SIZE");
    std::uint64_t limit = 0;
    if (!size || std::from_chars(size->data(), size->data() + size->size(), limit).ec != std::errc() || limit == 0)
        return std::nullopt;
    return limit;
}

}  // namespace

bool CSMTPConnection::ConnectSMTP(const std::string& heloName)
{
    SendStep(" Connect, An unexpected while sending the HELO command :" + m_sLastCommandResponse + "," +
                 std::to_string(m_nLastReplyCode),
             false, [&] { SendData("HELO " + heloName + "\r\n"); });
    return CheckResponse(250);
}

bool CSMTPConnection::ConnectESMTP(const std::string& heloName, const std::string& user, const std::string& password,
                                   int authMethod)
{
    SendStep("ConnectESMTP, An unexpected error occurred while sending the EHLO command", false,
             [&] { SendData("EHLO " + heloName + "\r\n"); });
    if (!CheckResponse(250)) {
        // A session that only asked for the extensions still has HELO (RFC 5321, 3.2).
        if (authMethod == SmtpAuthNone && m_nLastReplyCode >= 500 && m_nLastReplyCode < 600)
            return ConnectSMTP(heloName);
        LogSMTP(" ConnectESMTP, An unexpected response was received occurred while sending the EHLO command",
                LogLevelError);
        return false;
    }
    m_announcedSizeLimit = SizeLimitOf(m_sLastCommandResponse);
    if (authMethod == SmtpAuthAuto)
        authMethod = AuthMethodFromEhloReply();
    m_stage = SmtpSessionStage::Login;
    return Authenticate(authMethod, user, password);
}

int CSMTPConnection::AuthMethodFromEhloReply()
{
    const std::optional<std::string> mechanisms = EhloExtension(m_sLastCommandResponse, "AUTH");
    return mechanisms ? ChooseAuthMethod(util::ToUpper(*mechanisms)) : SmtpAuthNone;
}

int CSMTPConnection::ChooseAuthMethod(std::string_view authList)
{
    if (authList.find("NTLM") != std::string_view::npos)
        return SmtpAuthNtlm;
    if (authList.find("CRAM-MD5") != std::string_view::npos)
        return SmtpAuthCramMd5;
    if (authList.find("LOGIN") != std::string_view::npos)
        return SmtpAuthLogin;
    if (authList.find("PLAIN") != std::string_view::npos)
        return SmtpAuthPlain;
    return SmtpAuthNone;
}

bool CSMTPConnection::Authenticate(int method, const std::string& user, const std::string& password)
{
    // A server may decode a credential line and quote the password in its refusal, in any of
    // the table's shapes. The challenges of the exchange are read as they came, so masking
    // cannot change them.
    m_sentSecrets.AddInEveryShape(password, user);
    const bool done = RunAuthExchange(method, user, password);
    if (!done && m_nLastReplyCode == 334)
        CancelAuthExchange();
    return done;
}

void CSMTPConnection::CancelAuthExchange()
{
    SendData("*\r\n");
    std::string reply;
    // The server answers 501; the failure the caller reports is the exchange's.
    const std::string cause = m_sLastCommandResponse;
    const int causeCode = m_nLastReplyCode;
    ReadResponse(reply);
    m_sLastCommandResponse = cause;
    m_nLastReplyCode = causeCode;
}

bool CSMTPConnection::RunAuthExchange(int method, const std::string& user, const std::string& password)
{
    switch (method) {
    case SmtpAuthNone:
        return true;
    case SmtpAuthCramMd5:
        return CramLogin(user, password);
    case SmtpAuthLogin:
        return AuthLogin(user, password);
    case SmtpAuthPlain:
        return AuthPlain(user, password);
    case SmtpAuthNtlm:
        if (user.empty()) {
            LogSMTP("AUTH NTLM needs a user name: logging on with the account the program runs under is not "
                    "available",
                    LogLevelError);
            return false;
        }
        if (const std::int32_t status = NTLMAuthenticate(user, password); status < 0) {
            LogSMTP("AUTH NTLM authentication was unsuccessful, status " + std::to_string(status), LogLevelError);
            return false;
        }
        return true;
    default:
        LogSMTP("No SMTP authentication method is set for this server", LogLevelError);
        return false;
    }
}

void CSMTPConnection::SendSecretLine(std::string& line, const std::string& failureLine)
{
    m_sentSecrets.Add(WithoutLineEnd(line));
    try {
        SendStep(failureLine, false, [&] { SendData(line, false, "***"); });
    } catch (const CSMTPException&) {
        platform::SecureClear(line);
        throw;
    }
    platform::SecureClear(line);
}

bool CSMTPConnection::ReadChallenge(std::string& challenge)
{
    std::string reply;
    if (!ExpectReply({334}, &reply))
        return false;
    challenge = CUtility::Base64Decode(reply.size() > 4 ? std::string_view(reply).substr(4) : std::string_view()).bytes;
    return true;
}

bool CSMTPConnection::AuthLogin(const std::string& user, const std::string& password)
{
    SendData("AUTH LOGIN\r\n");
    if (!CheckResponse(334)) {
        LogSMTP("CSMTPConnection::AuthLogin, server does not support AUTH LOGIN:  " + m_sLastCommandResponse + "\n",
                LogLevelError);
        return false;
    }
    // The first 334 asks for the user name and the second for the password, whatever their
    // text says: servers write "Username:", "User Name" and other words (RFC 4954 leaves the
    // challenge to the mechanism, and LOGIN never fixed one).
    std::string line = Base64Line(user);
    SendSecretLine(line, " AuthLogin, An unexpected error occurred while sending the username");
    if (!CheckResponse(334)) {
        LogSMTP(" AuthLogin, An unexpected request received when expecting password request", LogLevelError);
        return false;
    }
    line = Base64Line(password);
    SendSecretLine(line, "Server did not respond correctly to AUTH LOGIN sending the password:  " +
                             m_sLastCommandResponse + "\n");
    if (CheckResponse(235))
        return true;
    LogSMTP("AUTH LOGIN authentication was unsuccessful:  " + m_sLastCommandResponse + "\n", LogLevelError);
    return false;
}

bool CSMTPConnection::AuthPlain(const std::string& user, const std::string& password)
{
    SendStep(" AuthPlain, An unexpected error occurred while sending the password", false,
             [&] { SendData("AUTH PLAIN\r\n"); });
    if (!CheckResponse(334)) {
        LogSMTP("AuthPlain authentication was unsuccessful:  " + m_sLastCommandResponse + "\n", LogLevelError);
        return false;
    }
    // RFC 4616 without an authorisation identity: NUL user NUL password.
    std::string message = std::string(1, '\0') + user + std::string(1, '\0') + password;
    std::string line = Base64Line(message);
    platform::SecureClear(message);
    SendSecretLine(line, " AuthPlain, An unexpected error occurred while sending the password");
    if (CheckResponse(235))
        return true;
    LogSMTP("AuthPlain authentication was unsuccessful:  " + m_sLastCommandResponse + "\n", LogLevelError);
    return false;
}

bool CSMTPConnection::CramLogin(const std::string& user, const std::string& password)
{
    SendStep(" CramLogin, An unexpected error occurred while sending the AUTH command", false,
             [&] { SendData("AUTH CRAM-MD5\r\n"); });
    std::string challenge;
    if (!ReadChallenge(challenge)) {
        LogSMTP("CramLogin, Server does not support AUTH CRAM-MD5:  " + m_sLastCommandResponse + "\n", LogLevelError);
        return false;
    }
    challenge = challenge.substr(0, challenge.find('\0'));
    const CMD5 md5;
    CMD5::Digest digest{};
    if (!md5.ComputeHMACMD5(password, challenge, digest)) {
        LogSMTP("CramLogin, the CRAM-MD5 digest could not be computed:  " + m_sLastCommandResponse + "\n",
                LogLevelError);
        return false;
    }
    std::string hexDigest = CMD5::ToHexString(digest);
    m_sentSecrets.Add(hexDigest);
    std::string response = user + " " + hexDigest;
    std::string line = Base64Line(response);
    platform::SecureClear(hexDigest);
    platform::SecureClear(response);
    SendSecretLine(line, " CramLogin, An unexpected error occurred while sending the username");
    if (CheckResponse(235))
        return true;
    LogSMTP(" AUTH CRAM-MD5 authentication was unsuccessful:  " + m_sLastCommandResponse + "\n", LogLevelError);
    return false;
}

std::int32_t CSMTPConnection::SendNegotiateToken(std::string_view token)
{
    std::string line = "AUTH NTLM " + Base64Line(token);
    SendData(line, false, "AUTH NTLM ***");
    return SEC_E_OK;
}

std::int32_t CSMTPConnection::ReceiveChallengeToken(std::string& challenge)
{
    if (!ReadChallenge(challenge))
        ThrowSMTPException(kSMTPFacilityString, IDS_SMTP_UNEXPECTED_NTLM, m_sLastCommandResponse, GetLastReplyClass());
    return challenge.size() >= kNtlmTokenBufferSize ? SEC_E_INSUFFICIENT_MEMORY : SEC_E_OK;
}

std::int32_t CSMTPConnection::SendAuthenticateToken(std::string_view token)
{
    std::string line = Base64Line(token);
    SendSecretLine(line, {});
    if (!CheckResponse(235))
        ThrowSMTPException(kSMTPFacilityString, IDS_SMTP_UNEXPECTED_NTLM, m_sLastCommandResponse, GetLastReplyClass());
    return SEC_E_OK;
}
