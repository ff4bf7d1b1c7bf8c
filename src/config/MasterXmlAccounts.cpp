// The accounts of the main configuration file ("accounts", one element per account).
#include <algorithm>

#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace config {

namespace {

// One table drives both reading and writing of the server type, so an added entry becomes readable
// and writable at once.
struct ServerTypeName {
    const char* text;
    int type;
    int ssl;
};
// The last field sets m_bSSL; only the S-prefixed types turn it on.
constexpr ServerTypeName kServerTypes[] = {
    {"POP3", ServerTypePop3, 0}, {"IMAP", ServerTypeImap, 0}, {"SPOP3", ServerTypeSpop3, 1}, {"SIMAP", ServerTypeSimap, 1}};

void ReadServerType(CAccounts& account, const std::string& text)
{
    for (const ServerTypeName& entry : kServerTypes) {
        // Matched without regard to case. An unknown text leaves both servertype and m_bSSL as
        // they were.
        if (util::EqualsNoCase(text, entry.text)) {
            account.servertype = entry.type;
            account.m_bSSL = entry.ssl;
            return;
        }
    }
}

std::string ServerTypeText(int type)
{
    // Returns the first entry with that type. An unknown type writes an empty servertype text.
    for (const ServerTypeName& entry : kServerTypes)
        if (entry.type == type)
            return entry.text;
    return {};
}

// A folder of the file: Windows paths fall back to the data folder followed by the name; a
// bare name (no '/') also means that folder, as in the files of the Windows program.
void ReadAccountFolder(CAccounts& account, const std::string& text, const CMasterConfig& config,
                       const CMasterConfig::FileContext& context)
{
    // Take data folder "/data/" and account "box": "/srv/box" stays, while "box" (no '/') and
    // "C:\mail" both become "/data/box", the latter with a log line.
    const std::string fallback = config.m_strDataFolder + account.m_strName;
    const std::string folder = LinuxPathOr(text, fallback, "account '" + account.m_strName + "' datadir", context.log);
    account.datadir = folder.find('/') == std::string::npos ? fallback : folder;
}

// A day count outside what scheduled deleting takes comes to its nearest end, so a count
// meant as "keep for good" still keeps the mails on the server.
int ReadScheduledDeletingDays(const CAccounts& account, const std::string& text, const CMasterConfig::FileContext& context)
{
    const int days = TextToInt(text);
    const int taken = std::clamp(days, CAccounts::kMinScheduledDeletingDays, CAccounts::kMaxScheduledDeletingDays);
    // The line is logged only when clamping changed the count; the account gets the clamped count
    // either way.
    if (taken != days)
        LogConfigLine(context.log, "account '" + account.m_strName + "' scheduleddeletingdays " + text +
                                       " is outside " + std::to_string(CAccounts::kMinScheduledDeletingDays) + " to " +
                                       std::to_string(CAccounts::kMaxScheduledDeletingDays) + ", " +
                                       std::to_string(taken) + " taken");
    return taken;
}

// Older layouts store "pull" the other way round: "false" means the account receives.
int ReadPull(const std::string& text, ConfigLayout layout)
{
    if (layout == ConfigLayout::Version10)
        return CUtility::TextToBool(text);
    // Here "false" in any case gives 1 and every other text, even an empty one, gives 0, the
    // opposite of TextToBool.
    return util::EqualsNoCase(text, "false") ? 1 : 0;
}

void ReadAccountSetting(CAccounts& account, const XmlElement& setting, const CMasterConfig& config,
                        ConfigLayout layout, const CMasterConfig::FileContext& context)
{
    // Lower-cased so element names match in any case, such as "SMTPServer" as WriteAccount writes
    // it. Names not listed below are ignored.
    const std::string key = util::ToLower(setting.Name());
    const std::string text = setting.Text();
    const auto onAttribute = setting.Attribute("on");
    // A missing "on" counts as off, so a bare singleaccount element marks a domain account.
    const int on = onAttribute ? CUtility::TextToBool(*onAttribute) : 0;
    const bool v10 = layout == ConfigLayout::Version10;
    const bool notLegacy = layout != ConfigLayout::Legacy;

    // Each key sets one field, and a key repeated in the element takes its last value, since
    // children are read in document order. Keys gated by notLegacy or v10 are ignored in other
    // layouts, and dest is split into destinations as soon as it is read.
    if (key == "singleaccount") account.m_bDomainAccount = on ? 0 : 1;
    else if (key == "leavemail") account.leavemail = on;
    else if (key == "datadir") ReadAccountFolder(account, text, config, context);
    else if (key == "dest") { account.dest = text; account.SplitDestinations(); }
    else if (key == "destreplace") account.destreplace = text;
    else if (key == "pophost") account.m_POPHOST = text;
    else if (key == "servertype") ReadServerType(account, text);
    else if (key == "pwd") account.m_PWD = DecodeStoredPassword(text, config.m_bPasswordsBase64);
    else if (key == "uid") account.m_UID = text;
    else if (key == "pull") account.pull = ReadPull(text, layout);
    else if (key == "allowanonymous") account.allowanonymous = CUtility::TextToBool(text);
    else if (key == "sendtopostmaster") account.sendtopostmaster = CUtility::TextToBool(text);
    else if (key == "adimportonlyprimary" && notLegacy) account.ADImportOnlyPrimary = CUtility::TextToBool(text);
    else if (key == "smtpserver" && notLegacy) account.m_nSmtpServer = TextToInt(text);
    else if (key == "port") account.port = TextToInt(text);
    else if (key == "timeout" && v10) account.timeout = TextToInt(text);
    else if (key == "usescheduleddeleting") account.usescheduleddeleting = CUtility::TextToBool(text);
    else if (key == "scheduleddeletingdays") account.scheduleddeletingdays = ReadScheduledDeletingDays(account, text, context);
    else if (key == "pinnedfingerprint" && v10) account.m_strPinnedFingerprint = text;
}

void ReadMembers(CAccounts& account, const XmlElement& element)
{
    // Starts from an empty list. Members without EMAIL, or whose address IsMember already finds,
    // are skipped, and a missing NAME takes the address.
    account.m_members.clear();
    for (const XmlElement& member : element.Children("members")) {
        const auto email = member.Attribute("EMAIL");
        if (!email || account.IsMember(*email))
            continue;
        account.m_members.push_back(std::make_unique<DomainMember>(member.Attribute("NAME").value_or(*email), *email));
    }
}

bool HasPortElement(const XmlElement& element)
{
    // Case-insensitive like ReadAccountSetting, so "Port" or "PORT" counts.
    for (const XmlElement& setting : element.Children())
        if (util::EqualsNoCase(setting.Name(), "port"))
            return true;
    return false;
}

void ReadAccount(CMasterConfig& config, const XmlElement& element, ConfigLayout layout,
                 const CMasterConfig::FileContext& context)
{
    const std::string name = AccountNameOfElement(element);
    auto added = config.AddAccount(name);
    // AddAccount's failure text gives the reason. The flag records that the main file held entries
    // which were not taken.
    if (!added) {
        // The name becomes the account's spool folder; a name that cannot be one is refused.
        LogConfigLine(context.log, "account element <" + element.Name() + "> skipped: " + added.Error().text);
        config.m_bMainFileEntriesSkipped = 1;
        return;
    }
    CAccounts& account = *added.Value();
    for (const XmlElement& setting : element.Children())
        ReadAccountSetting(account, setting, config, layout, context);
    ReadMembers(account, element);
    // Without a usable port element the port follows the server type (993 for SIMAP, not the
    // constructor's 110).
    if (!HasPortElement(element) || account.port < 1 || account.port > 65500)
        account.port = DefaultPortOfServerType(account.servertype);
}

void WriteAccount(const CAccounts& account, XmlElement& accounts)
{
    XmlElement element = accounts.AppendChild(AccountElementName(account.m_strName));
    // The element name may have been changed to be a valid XML name; the attribute keeps the
    // name itself, and the reader prefers it.
    element.SetAttribute("Name", account.m_strName);
    XmlElement single = element.AppendChild("singleaccount");
    // Written inverted, matching the reader, which turns on="true" into a non-domain account.
    SetBoolAttribute(single, "on", account.m_bDomainAccount ? 0 : 1);
    XmlElement leave = element.AppendChild("leavemail");
    SetBoolAttribute(leave, "on", account.leavemail);
    AppendTextElement(element, "datadir", account.datadir);
    AppendTextElement(element, "dest", account.dest);
    AppendTextElement(element, "destreplace", account.destreplace);
    AppendTextElement(element, "pophost", account.m_POPHOST);
    AppendTextElement(element, "servertype", ServerTypeText(account.servertype));
    // Always Base64, whatever form the file had when it was read.
    AppendTextElement(element, "pwd", EncodeStoredPassword(account.m_PWD));
    AppendTextElement(element, "uid", account.m_UID);
    // Written as a plain boolean, the form the Version10 reader takes directly; older layouts
    // would read it inverted.
    AppendBoolElement(element, "pull", account.pull);
    AppendBoolElement(element, "allowanonymous", account.allowanonymous);
    AppendBoolElement(element, "sendtopostmaster", account.sendtopostmaster);
    AppendBoolElement(element, "ADImportOnlyPrimary", account.ADImportOnlyPrimary);
    AppendIntElement(element, "SMTPServer", account.m_nSmtpServer);
    AppendIntElement(element, "port", account.port);
    // Written in every case, but read back only in the Version10 layout.
    AppendIntElement(element, "timeout", account.timeout);
    AppendBoolElement(element, "usescheduleddeleting", account.usescheduleddeleting);
    AppendIntElement(element, "scheduleddeletingdays", account.scheduleddeletingdays);
    // Written only when set, so the files of accounts without one stay as they were.
    if (!account.m_strPinnedFingerprint.empty())
        AppendTextElement(element, "PinnedFingerprint", account.m_strPinnedFingerprint);
    for (const auto& member : account.m_members) {
        XmlElement entry = element.AppendChild("members");
        // Uses the same attribute names that ReadMembers reads.
        entry.SetAttribute("EMAIL", member->EMAIL);
        entry.SetAttribute("NAME", member->NAME);
    }
}

bool IsValidNameChar(std::string_view codePoint)
{
    // The "A" in front tests the code point as a later character of a name, where digits, '-' and
    // '.' are also allowed.
    return IsValidXmlName("A" + std::string(codePoint));
}

size_t Utf8Length(unsigned char lead)
{
    // Counts from the lead byte alone. A stray continuation byte (0x80 to 0xBF) counts 1, so the
    // loop always advances.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string AccountElementName(const std::string& accountName)
{
    if (accountName.empty())
        return "Account";
    std::string name = accountName;
    // For example, "1box" becomes "A1box", while "box" is left as it is.
    if (name[0] < 'A' || name[0] > 'z')  // signed char: bytes of non-ASCII letters fail too
        name.insert(0, "A");
    std::string result;
    for (size_t pos = 0; pos < name.size();) {
        // min keeps a lead byte near the end from reaching past the text.
        const size_t length = std::min(Utf8Length(static_cast<unsigned char>(name[pos])), name.size() - pos);
        const std::string_view codePoint(name.data() + pos, length);
        // For example, "my box" gives "my_box". A multi-byte character is kept or replaced whole
        // by one '_'.
        result += IsValidNameChar(codePoint) ? std::string(codePoint) : std::string("_");
        pos += length;
    }
    if (!IsValidXmlName(result))  // a first character such as '[' or '^' passes the range test
        result.insert(0, "A");
    // A last fallback for when even the prefixed result is not a valid name.
    return IsValidXmlName(result) ? result : "Account";
}

std::string AccountNameOfElement(const XmlElement& element)
{
    // Prefers the Name attribute that WriteAccount writes, since the element name may have been
    // altered.
    return element.Attribute("Name").value_or(element.Name());
}

void ReadAccounts(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                  const CMasterConfig::FileContext& context)
{
    // Every child element counts as an account, whatever its name.
    for (const XmlElement& element : root.Child("accounts").Children())
        ReadAccount(config, element, layout, context);
}

void WriteAccounts(const CMasterConfig& config, XmlElement& root)
{
    XmlElement accounts = root.AppendChild("accounts");
    // Writes the first m_nAccounts entries, so m_nAccounts must not exceed the size of m_accounts.
    for (int i = 0; i < config.m_nAccounts; ++i)
        WriteAccount(*config.m_accounts[static_cast<size_t>(i)], accounts);
}

}  // namespace config
