// PasswordFields: where the settings files keep passwords, and the values a stored password
// stands for. A field is named by an element or an attribute:
//
//   | file                        | password fields                                            |
//   |-----------------------------|------------------------------------------------------------|
//   | TelmoraSorvane.xml, backups | an account's `pwd`, `SMTPServer` `Pass`, `DataBase`'s       |
//   |                             | `SqlServerPassword`, `TaskPassword` (the run-as user's)     |
//   | zanticfg.xml                | an account's `pwd`, `UseSMTPAuth` `smtppass`                |
//   | TelmoraSorvaneRss.xml       | the secrets inside an `RSSLinks` entry's `Link`            |
//
// and, in every file, any name the name rule takes (IsPasswordName). A stored value is Base64
// of the password (today's files), the legacy scrambled form (files without a version text) or
// the password itself (the version-8 database password, a file edited by hand).
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// The secrets found in a settings file: the passwords (each in every reading of its stored
// value), each with the user names written nearest before and after it (a login's shapes carry
// both), and the feed links as written, whose secrets PasswordMask::AddLinkSecrets finds.
struct FoundSecrets {
    struct Password {
        std::string value;
        std::vector<std::string> users;
    };
    std::vector<Password> passwords;
    std::vector<std::string> feedLinks;
};

// Collects the values of a settings file's fields in the order the file writes them and pairs
// each password with the user names next to it (the same record: an account's `uid` beside its
// `pwd`, a server's `User` beside its `Pass`).
class SecretsCollector {
public:
    void Password(std::string_view stored);
    void User(std::string_view user);
    void FeedLink(std::string link);
    // Moves the secrets out.
    FoundSecrets Found();

private:
    FoundSecrets m_found;
    std::string m_lastUser;
    // The passwords since the last user name, which takes them as the one after them.
    std::vector<size_t> m_awaitingUser;
};

// The name rule: a name counts as a password name when its local part (after any prefix) is
// "pwd", "pass" or "passwd" or ends with "password", without regard to case.
bool IsPasswordName(std::string_view name);

// A field that holds a password: the name rule, or a field of the table above that the rule
// misses ("smtppass").
bool IsPasswordField(std::string_view name);

// A field that holds the user name of a login in a layout (`uid`, `User`, `smtpuser`,
// `SqlServerUser`, `TaskUser`).
bool IsUserField(std::string_view name);

// The feed link of a feed-list entry: the attribute `name` of the element `owner`, or the
// element `name` whose parent is `owner`.
bool IsFeedLinkField(std::string_view owner, std::string_view name);

// Every password a stored value may stand for: the value as written, its Base64 decoding
// (where it is Base64) and its unscrambled form, each only where it is text without control
// characters. Empty for an empty value.
std::vector<std::string> StoredPasswordReadings(std::string_view stored);

}  // namespace support
