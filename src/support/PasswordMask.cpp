#include "support/PasswordMask.h"

#include "config/CMasterConfig.h"
#include "platform/SecureClear.h"
#include "rss/FeedLink.h"
#include "util/CUtility.h"
#include "util/PasswordValues.h"

namespace support {

namespace {

// The password as an XML writer puts it into element text (& < > escaped) or, with `quote`,
// into an attribute value in double quotes (" escaped as well).
std::string XmlEscaped(std::string_view text, bool quote)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += quote ? "&quot;" : "\""; break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

PasswordMask PasswordMask::FromConfig(const CMasterConfig& config)
{
    PasswordMask mask;
    for (const auto& account : config.m_accounts)
        mask.AddPassword(account->m_PWD);
    for (const CSMTPConfig& server : config.m_smtpServers)
        mask.AddPassword(server.Pass);
    mask.AddPassword(config.SqlServerPassword);
    mask.AddPassword(config.TaskPassword);
    // Logs of older runs may hold a feed's credentials as its server quoted them back.
    for (const kvRSSFramework::CFeedSource& feed : config.m_feeds)
        for (std::string& secret : FeedLinkSecretTexts(feed.Link)) {
            mask.AddPassword(secret);
            platform::SecureClear(secret);
        }
    return mask;
}

void PasswordMask::AddPassword(std::string_view password)
{
    if (password.empty())
        return;
    m_forms.Add(password);
    m_forms.Add(XmlEscaped(password, false));
    m_forms.Add(XmlEscaped(password, true));
    m_forms.Add(CUtility::EncodeBase64Text(password));
}

std::string PasswordMask::Mask(std::string_view text) const
{
    // Log entries hold their line ends as the escapes "\r" and "\n".
    return util::MaskPasswordValues(m_forms.MaskEscapedLines(text));
}

}  // namespace support
