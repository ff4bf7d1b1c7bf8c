#include "rss/FeedLink.h"

#include <optional>
#include <vector>

#include "net/HttpDownload.h"
#include "platform/SecureClear.h"
#include "util/UrlPassword.h"

std::string FeedLinkShown(const std::string& link)
{
    return util::MaskLinkPasswords(link);
}

std::string FeedLineStart(const std::string& link)
{
    return "RSS feed " + FeedLinkShown(link) + ": ";
}

util::KnownSecrets FeedLinkSecrets(const std::string& link)
{
    util::KnownSecrets secrets;
    std::vector<std::string> written = util::LinkPasswords(link);
    for (std::string& secret : written) {
        secrets.AddInEveryShape(secret);
        platform::SecureClear(secret);
    }
    if (std::optional<net::HttpCredentials> login = net::HttpDownload::LinkLogin(link)) {
        secrets.AddInEveryShape(login->password, login->user);
        platform::SecureClear(login->password);
    }
    return secrets;
}
