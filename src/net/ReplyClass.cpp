#include "net/ReplyClass.h"

#include <algorithm>
#include <string>
#include <utility>

#include "util/Text.h"

namespace kvEmailFramework {
namespace {

// The bracketed response code right after the status word ("-ERR [IN-USE] ..."), upper case,
// without its arguments; "" when there is none.
std::string ResponseCode(std::string_view afterStatus)
{
    const std::size_t start = afterStatus.find_first_not_of(' ');
    if (start == std::string_view::npos || afterStatus[start] != '[')
        return {};
    const std::size_t end = afterStatus.find_first_of("] ", start + 1);
    if (end == std::string_view::npos)
        return {};
    return util::ToUpper(afterStatus.substr(start + 1, end - start - 1));
}

// The first word of `text` and what follows it.
std::pair<std::string, std::string_view> SplitStatusWord(std::string_view text)
{
    const std::size_t end = std::min(text.find_first_of(" \r\n"), text.size());
    return {util::ToUpper(text.substr(0, end)), text.substr(end)};
}

}  // namespace

ReplyClass ClassifySmtpReply(int code)
{
    if (code >= 200 && code < 400)
        return ReplyClass::Accepted;
    if (code >= 400 && code < 500)
        return ReplyClass::TemporaryFailure;
    if (code >= 500 && code < 600)
        return ReplyClass::PermanentFailure;
    return ReplyClass::BrokenConnection;
}

ReplyClass ClassifySmtpReply(int code, std::initializer_list<int> expected)
{
    const ReplyClass byCode = ClassifySmtpReply(code);
    if (byCode != ReplyClass::Accepted)
        return byCode;
    return std::find(expected.begin(), expected.end(), code) != expected.end() ? ReplyClass::Accepted
                                                                               : ReplyClass::PermanentFailure;
}

ReplyClass ClassifyPop3Reply(std::string_view line)
{
    if (line.find_first_not_of("\r\n") == std::string_view::npos)
        return ReplyClass::BrokenConnection;
    if (line.substr(0, 3) == "+OK")
        return ReplyClass::Accepted;
    if (line.substr(0, 4) != "-ERR")
        return ReplyClass::PermanentFailure;
    const std::string code = ResponseCode(line.substr(4));
    return code == "IN-USE" || code == "SYS/TEMP" ? ReplyClass::TemporaryFailure : ReplyClass::PermanentFailure;
}

ReplyClass ClassifyImapReply(std::string_view statusText)
{
    const auto [status, rest] = SplitStatusWord(statusText);
    if (status.empty() || status == "BYE")
        return ReplyClass::BrokenConnection;
    if (status == "OK" || status == "PREAUTH")
        return ReplyClass::Accepted;
    if (status != "NO")
        return ReplyClass::PermanentFailure;
    const std::string code = ResponseCode(rest);
    return code == "UNAVAILABLE" || code == "INUSE" || code == "LIMIT" ? ReplyClass::TemporaryFailure
                                                                       : ReplyClass::PermanentFailure;
}

}  // namespace kvEmailFramework
