// PasswordMask: the passwords a support report must not carry, and the masking of a text
// that may hold them. Each password is known in every form a log or configuration file may
// show it: as typed, as XML element text and attribute value (entities for & < > and ") and as
// stored (Base64 of its UTF-8 bytes). Masking replaces every occurrence of any form that stands
// as a value of its own by "***" (util::KnownSecrets: not where it is a piece of a longer word,
// so a short password leaves the text readable; a line end a log entry holds as "\r" or "\n"
// separates as the line end itself). Then it hides the passwords of every URL and
// connection text in the text (util::MaskPasswordValues, as the log lines do), known or not.
// A copyable value; const use from any thread.
#pragma once

#include <string>
#include <string_view>

#include "util/KnownSecrets.h"

class CMasterConfig;

namespace support {

class PasswordMask {
public:
    // Every password the configuration holds: the accounts', the SMTP servers', the SQL
    // server's, the scheduled task's and those in the RSS feeds' links (logins and query, in
    // the forms FeedLinkSecretTexts gives).
    static PasswordMask FromConfig(const CMasterConfig& config);

    // An empty password is ignored: it hides nothing.
    void AddPassword(std::string_view password);
    std::string Mask(std::string_view text) const;

private:
    util::KnownSecrets m_forms;
};

}  // namespace support
