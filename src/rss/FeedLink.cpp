#include "rss/FeedLink.h"

#include "net/HttpDownload.h"
#include "platform/SecureClear.h"
#include "util/CUtility.h"
#include "util/UrlPassword.h"

std::string FeedLinkShown(const std::string& link)
{
    return util::MaskLinkPasswords(link);
}

std::string FeedLineStart(const std::string& link)
{
    return "RSS feed " + FeedLinkShown(link) + ": ";
}

std::vector<std::string> FeedLinkSecretTexts(const std::string& link)
{
    std::vector<std::string> texts;
    for (const std::string& secret : util::LinkPasswords(link)) {
        texts.push_back(secret);
        texts.push_back(util::PercentDecoded(secret));
    }
    if (auto login = net::HttpDownload::LinkLogin(link)) {
        texts.push_back(login->password);
        std::string credentials = login->user + ":" + login->password;
        std::string basic = CUtility::EncodeBase64Text(credentials);
        texts.push_back(basic);
        while (basic.ends_with('='))
            basic.pop_back();
        texts.push_back(basic);
        for (std::string* copy : {&credentials, &basic, &login->password})
            platform::SecureClear(*copy);
    }
    return texts;
}

util::KnownSecrets FeedLinkSecrets(const std::string& link)
{
    util::KnownSecrets secrets;
    std::vector<std::string> texts = FeedLinkSecretTexts(link);
    for (std::string& text : texts) {
        secrets.Add(text);
        platform::SecureClear(text);
    }
    return secrets;
}
