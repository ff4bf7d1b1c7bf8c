// PasswordMask: the passwords a support report must not carry, and the masking of a text
// that may hold them. Each password is known in every shape of the one table of secret shapes
// (util/SecretShapes.h: as typed, XML and HTML references, an IMAP quoted string, %XX, its
// Windows-1252 bytes, Base64 of it and of the credentials that carry it, the old scrambled
// form). Masking first hides the credentials found by where they stand, whatever their value
// (MaskCredentialLines: PASS, LOGIN, AUTH PLAIN, the answer to an AUTH LOGIN password prompt,
// Basic authorization), then replaces every occurrence of a known password's shape that stands
// as a value of its own by "***" (util::KnownSecrets: not where it is a piece of a longer word,
// so a short password leaves the text readable; a line end a log entry holds as "\r" or "\n"
// separates as the line end itself), then hides the passwords of every URL and connection text
// in the text (util::MaskPasswordValues, as the log lines do), known or not. Time linear in the
// text's length. A copyable value; const use from any thread.
#pragma once

#include <string>
#include <string_view>

#include "util/KnownSecrets.h"

class CMasterConfig;

namespace support {

class PasswordMask {
public:
    // Every password the configuration holds, with the user name it goes with: the accounts',
    // the SMTP servers', the SQL server's, the scheduled task's, and the secrets of the RSS
    // feeds' links (AddLinkSecrets).
    static PasswordMask FromConfig(const CMasterConfig& config);

    // An empty password is ignored: it hides nothing. With the user name, the credentials that
    // carry both (AUTH PLAIN, AUTH LOGIN, Basic) are known as well.
    void AddPassword(std::string_view password);
    void AddPassword(std::string_view password, std::string_view user);
    // The secrets of a feed's link (FeedLinkSecrets: its login, its Basic credentials, its
    // token-like query values).
    void AddLinkSecrets(const std::string& link);
    std::string Mask(std::string_view text) const;

private:
    util::KnownSecrets m_forms;
};

}  // namespace support
