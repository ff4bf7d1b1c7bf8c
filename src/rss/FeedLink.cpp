#include "rss/FeedLink.h"

#include "net/HttpDownload.h"
#include "platform/SecureClear.h"
#include "util/CUtility.h"
#include "util/UrlPassword.h"

std::string FeedLinkShown(const std::string& link)
{
    return util::MaskLinkPasswords(link);
}

util::KnownSecrets FeedLinkSecrets(const std::string& link)
{
    util::KnownSecrets secrets;
    for (const std::string& secret : util::LinkPasswords(link)) {
        secrets.Add(secret);
        secrets.Add(util::PercentDecoded(secret));
    }
    if (auto login = net::HttpDownload::LinkLogin(link)) {
        secrets.Add(login->password);
        std::string credentials = login->user + ":" + login->password;
        std::string basic = CUtility::EncodeBase64Text(credentials);
        secrets.Add(basic);
        while (basic.ends_with('='))
            basic.pop_back();
        secrets.Add(basic);
        for (std::string* copy : {&credentials, &basic, &login->password})
            platform::SecureClear(*copy);
    }
    return secrets;
}
