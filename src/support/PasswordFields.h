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

#include <string>
#include <string_view>
#include <vector>

namespace support {

// The secrets found in a settings file: the passwords (each in every reading of its stored
// value) and the feed links as written, whose secrets PasswordMask::AddLinkSecrets finds.
struct FoundSecrets {
    std::vector<std::string> passwords;
    std::vector<std::string> feedLinks;
};

// The name rule: a name counts as a password name when its local part (after any prefix) is
// "pwd", "pass" or "passwd" or ends with "password", without regard to case.
bool IsPasswordName(std::string_view name);

// A field that holds a password: the name rule, or a field of the table above that the rule
// misses ("smtppass").
bool IsPasswordField(std::string_view name);

// The feed link of a feed-list entry: the attribute `name` of the element `owner`, or the
// element `name` whose parent is `owner`.
bool IsFeedLinkField(std::string_view owner, std::string_view name);

// Every password a stored value may stand for: the value as written, its Base64 decoding
// (where it is Base64) and its unscrambled form, each only where it is text without control
// characters. Empty for an empty value.
std::vector<std::string> StoredPasswordReadings(std::string_view stored);

}  // namespace support
