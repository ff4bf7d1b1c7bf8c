#include "support/PasswordMask.h"

#include "config/CMasterConfig.h"
#include "rss/FeedLink.h"
#include "support/CredentialLines.h"
#include "util/PasswordValues.h"

namespace support {

PasswordMask PasswordMask::FromConfig(const CMasterConfig& config)
{
    PasswordMask mask;
    for (const auto& account : config.m_accounts)
        mask.AddPassword(account->m_PWD, account->m_UID);
    for (const CSMTPConfig& server : config.m_smtpServers)
        mask.AddPassword(server.Pass, server.User);
    mask.AddPassword(config.SqlServerPassword, config.SqlServerUser);
    mask.AddPassword(config.TaskPassword, config.TaskUser);
    // Logs of older runs may hold a feed's credentials as its server quoted them back.
    for (const kvRSSFramework::CFeedSource& feed : config.m_feeds)
        mask.AddLinkSecrets(feed.Link);
    return mask;
}

void PasswordMask::AddPassword(std::string_view password)
{
    if (!password.empty())
        m_forms.AddInEveryShape(password);
}

void PasswordMask::AddPassword(std::string_view password, std::string_view user)
{
    if (!password.empty())
        m_forms.AddInEveryShape(password, user);
}

void PasswordMask::AddLinkSecrets(const std::string& link)
{
    m_forms.Add(FeedLinkSecrets(link));
}

std::string PasswordMask::Mask(std::string_view text) const
{
    // Log entries hold their line ends as the escapes "\r" and "\n".
    return util::MaskPasswordValues(m_forms.MaskEscapedLines(MaskCredentialLines(text)));
}

}  // namespace support
