// Reading the global settings of the main configuration file, in all three layouts.
#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"
#include "config/RecipientHeaders.h"
#include "platform/SystemRoot.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace config {

namespace {

// The members one archiving element fills (mails or log files).
struct ArchiveSettings {
    int& on;
    int& period;
    std::string& folder;
    int& deleteFlag;
    int& deleteOnly;
    int& mode;
};

// Binds an ArchiveSettings to the mail archiving members of `c`. Every member is a reference, so
// filling the result writes straight into `c`, and the result must not outlive it.
ArchiveSettings MailArchive(CMasterConfig& c)
{
    return {c.m_bArchive, c.m_nArchivePeriod, c.m_strArchiveFolder, c.m_bArchiveDelete, c.m_bArchiveDeleteOnly,
            c.m_nArchiveDeleteMode};
}

// Binds an ArchiveSettings to the log file archiving members, which are the counterparts of those
// in MailArchive.
ArchiveSettings LogArchive(CMasterConfig& c)
{
    return {c.m_bLogArchive, c.m_nLogArchivePeriod, c.m_strLogArchiveFolder, c.m_bLogArchiveDelete,
            c.m_bLogArchiveDeleteOnly, c.m_nLogArchiveDeleteMode};
}

// Version 10 stores the delete mode; the two flags follow from it (other modes keep them).
void ApplyDeleteMode(ArchiveSettings& target)
{
    // A mode outside the three known constants leaves both flags as they were, so only a
    // recognised mode can change them.
    switch (target.mode) {
    case DeleteNever: target.deleteFlag = 0; target.deleteOnly = 0; break;
    case DeleteAfterArchiving: target.deleteFlag = 1; target.deleteOnly = 0; break;
    case DeleteWithoutArchiving: target.deleteFlag = 1; target.deleteOnly = 1; break;
    default: break;
    }
}

// Version 8 stores the two flags; the mode follows from them.
int DeleteModeOfFlags(int deleteFlag, int deleteOnly)
{
    // Worked cases: deleteFlag 0 gives DeleteNever whatever deleteOnly holds; 1 and 0 give
    // DeleteAfterArchiving; 1 and 1 give DeleteWithoutArchiving.
    if (!deleteFlag)
        return DeleteNever;
    return deleteOnly ? DeleteWithoutArchiving : DeleteAfterArchiving;
}

// `target` is passed by value, but it holds only references, so the writes still reach the
// configuration. An absent element leaves every archiving member unchanged.
void ReadArchiveElement(const XmlElement& element, ArchiveSettings target, ConfigLayout layout)
{
    if (!element)
        return;
    // The common attributes are read alike in all three layouts. An absent attribute keeps the
    // member's current value.
    ReadBoolAttribute(element, "on", target.on);
    ReadIntAttribute(element, "period", target.period);
    ReadTextAttribute(element, "folder", target.folder);
    switch (layout) {
    case ConfigLayout::Version10:
        // Only a present "delete" attribute touches the mode and the flags. Without it, the mode
        // and both flags keep their current values.
        if (element.Attribute("delete")) {
            ReadIntAttribute(element, "delete", target.mode);
            ApplyDeleteMode(target);
        }
        break;
    case ConfigLayout::Version8:
        ReadBoolAttribute(element, "delete", target.deleteFlag);
        ReadBoolAttribute(element, "deleteonly", target.deleteOnly);
        // The mode is recomputed even when neither attribute is present; it then follows the
        // flags' current values.
        target.mode = DeleteModeOfFlags(target.deleteFlag, target.deleteOnly);
        break;
    case ConfigLayout::Legacy:
        // The legacy file has the delete flag alone. The mode is derived from it as well,
        // since the mode is what the next save writes.
        ReadBoolAttribute(element, "delete", target.deleteFlag);
        // "deleteonly" is not read here, so deleteOnly keeps its current value and takes part in
        // the derivation. If it already held 1 and "delete" is 1, the mode becomes
        // DeleteWithoutArchiving.
        target.mode = DeleteModeOfFlags(target.deleteFlag, target.deleteOnly);
        break;
    }
}

std::string DataFolderOrDefault(const CMasterConfig& config)
{
    // An empty data folder falls back to the platform's default data folder; otherwise the
    // configured folder is returned as it is.
    return config.m_strDataFolder.empty() ? platform::DefaultDataFolder() : config.m_strDataFolder;
}

void DefaultArchiveFolder(std::string& folder, const CMasterConfig& config, const char* what,
                          const CMasterConfig::FileContext& context)
{
    // "Archives" is appended with no separator added. A data folder of "/srv/data/" therefore
    // gives "/srv/data/Archives".
    const std::string fallback = DataFolderOrDefault(config) + "Archives";
    // An empty folder takes the fallback. Otherwise LinuxPathOr keeps the folder or substitutes
    // the fallback, as it does for a Windows path. `what` names the setting in the log line.
    folder = folder.empty() ? fallback : LinuxPathOr(folder, fallback, what, context.log);
}

}  // namespace

void ReadSorvaneVersion(CMasterConfig& config, const XmlElement& root)
{
    ReadText(root.Child("sorvaneVersion"), config.sorvaneVersion);
    // A file without version text leaves sorvaneVersion empty, and its passwords are taken as
    // scrambled. Any non-empty version text selects Base64.
    config.m_bPasswordsBase64 = config.sorvaneVersion.empty() ? PasswordScrambled : PasswordBase64;
}

void ReadPreparsed(CMasterConfig& config, const XmlElement& root)
{
    // Files before version 7 (and files without a version text) name headers by short keys.
    const bool shortKeys = VersionMajorDigit(config.sorvaneVersion) < 7;
    // Each attribute of "preparsed" becomes one entry, in attribute order. The value is read as a
    // boolean, and the entry records whether the header is a recipient header.
    for (const auto& [name, value] : root.Child("preparsed").Attributes()) {
        const std::string header = shortKeys ? HeaderFromShortKey(name) : name;
        config.m_preparsed.push_back({CUtility::TextToBool(value), header, IsRecipientHeader(header)});
    }
    config.SetDefaultPreparsedHeaders();
}

void ReadArchiving(CMasterConfig& config, const XmlElement& root, ConfigLayout layout)
{
    ReadArchiveElement(root.Child("Archiving"), MailArchive(config), layout);
    // The legacy layout has no log archiving element, so the log archive settings keep their
    // current values there.
    if (layout != ConfigLayout::Legacy)
        ReadArchiveElement(root.Child("LogArchiving"), LogArchive(config), layout);
}

void ReadDatabase(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                  const CMasterConfig::FileContext& context)
{
    const XmlElement database = root.Child("DataBase");
    ReadBool(database.Child("UseDatabase"), config.UseDatabase);
    ReadInt(database.Child("DatabaseType"), config.DatabaseType);
    ReadText(database.Child("SqlServerName"), config.SqlServerName);
    ReadText(database.Child("AccessDatabase"), config.AccessDatabase);
    ReadText(database.Child("SqlDatabase"), config.SqlDatabase);
    if (const XmlElement sqlAuth = database.Child("UseSQLAuth"))
        config.m_bWindowsAuth = util::EqualsNoCase(sqlAuth.Text(), "false") ? 1 : 0;
    ReadText(database.Child("SqlServerUser"), config.SqlServerUser);
    if (const XmlElement password = database.Child("SqlServerPassword")) {
        // Version 8 kept this password as plain text.
        config.SqlServerPassword = layout == ConfigLayout::Version8
                                       ? password.Text()
                                       : DecodeStoredPassword(password.Text(), PasswordBase64);
    }
    // Runs after AccessDatabase has been read, so an absent or empty value ends up as the default
    // path.
    ApplyAccessDatabaseDefault(config, context);
}

void ApplyAccessDatabaseDefault(CMasterConfig& config, const CMasterConfig::FileContext& context)
{
    // This uses m_strDataFolder itself rather than DataFolderOrDefault. With an empty data folder
    // the default is the bare "sorvane.db".
    const std::string defaultDatabase = config.m_strDataFolder + "sorvane.db";
    config.AccessDatabase = config.AccessDatabase.empty()
                                ? defaultDatabase
                                : LinuxPathOr(config.AccessDatabase, defaultDatabase, "AccessDatabase", context.log);
}

void ReadOldArchivingSwitch(CMasterConfig& config, const XmlElement& root)
{
    const XmlElement element = root.Child("adv_nolokalremove");
    if (!element)
        return;
    if (const auto on = element.Attribute("on"))
        config.m_bArchive = CUtility::TextToBool(*on) ? 0 : 1;
    if (const auto days = element.Attribute("days"))
        config.m_nArchivePeriod = TextToInt(*days) < 30 ? ArchiveWeekly : ArchiveMonthly;
}

void ApplyArchiveFolderDefaults(CMasterConfig& config, const CMasterConfig::FileContext& context)
{
    // Mail and log archives share one fallback, the data folder plus "Archives".
    DefaultArchiveFolder(config.m_strArchiveFolder, config, "Archiving folder", context);
    DefaultArchiveFolder(config.m_strLogArchiveFolder, config, "LogArchiving folder", context);
}

void ReadDataDir(CMasterConfig& config, const XmlElement& root, const CMasterConfig::FileContext& context)
{
    // An absent "datadir" leaves the setting unchanged. A present one goes through LinuxPathOr,
    // with the data folder (or the platform default) as the fallback.
    if (const XmlElement element = root.Child("datadir"))
        config.datadir = LinuxPathOr(element.Text(), DataFolderOrDefault(config), "datadir", context.log);
}

void ReadLogAndLimitSettings(CMasterConfig& config, const XmlElement& root)
{
    const XmlElement shortenLog = root.Child("ShortenLog");
    ReadBoolAttribute(shortenLog, "on", config.m_bShortenLog);
    ReadIntAttribute(shortenLog, "length", config.m_nShortenLogLength);
    ReadBoolAttribute(root.Child("OldLogFormat"), "on", config.OldLogFormat);
    const XmlElement mailSize = root.Child("MailSize");
    ReadBoolAttribute(mailSize, "on", config.m_bMailSizeOn);
    ReadIntAttribute(mailSize, "length", config.m_nMailSizeKB);
    ReadTextAttribute(mailSize, "from", config.m_strMailSizeFrom);
    ReadTextAttribute(mailSize, "to", config.m_strMailSizeTo);
    // The Copy members take the values just read, and they are refreshed on every call.
    config.m_bMailSizeOnCopy = config.m_bMailSizeOn;
    config.m_nMailSizeKBCopy = config.m_nMailSizeKB;
    const XmlElement mailLimit = root.Child("MailLimit");
    ReadBoolAttribute(mailLimit, "on", config.m_bMailLimitOn);
    ReadIntAttribute(mailLimit, "count", config.m_nMailLimit);
}

void ReadCommandLines(CMasterConfig& config, const XmlElement& root)
{
    ReadText(root.Child("CmdLineStart"), config.CmdLineStart);
    ReadText(root.Child("CmdLineEnd"), config.CmdLineEnd);
    ReadText(root.Child("CmdLineVirusCheck"), config.CmdLineVirusCheck);
}

}  // namespace config
