// Writing the main configuration file (always the version-10 layout).
#include <filesystem>

#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"
#include "platform/Version.h"

namespace config {

namespace {

// Writes one "preparsed" element under the root, with one boolean attribute per custom header, in
// the order of m_preparsed. An entry whose header is not a valid XML name is logged and left out
// of the file, and the loop goes on with the rest.
void WritePreparsed(const CMasterConfig& config, XmlElement& root, const CMasterConfig::FileContext& context)
{
    XmlElement preparsed = root.AppendChild("preparsed");
    for (const CustomPreparsed& entry : config.m_preparsed) {
        // Header names are attribute names here; one that cannot be an XML name would make
        // the whole file unreadable.
        if (!IsValidXmlName(entry.header)) {
            LogConfigLine(context.log, "pre-parsed header \"" + entry.header +
                                           "\" is not written: it is not a valid XML name");
            continue;
        }
        SetBoolAttribute(preparsed, entry.header, entry.enabled);
    }
}

// Shared by the mail and log archiving sections, which have the same four attributes and differ
// only in element name and source fields.
void WriteArchiving(XmlElement& root, const char* name, int on, int period, const std::string& folder, int mode)
{
    XmlElement element = root.AppendChild(name);
    SetBoolAttribute(element, "on", on);
    SetIntAttribute(element, "period", period);
    element.SetAttribute("folder", folder);
    SetIntAttribute(element, "delete", mode);
}

void WriteDatabase(const CMasterConfig& config, XmlElement& root)
{
    XmlElement database = root.AppendChild("DataBase");
    AppendBoolElement(database, "UseDatabase", config.UseDatabase);
    AppendIntElement(database, "DatabaseType", config.DatabaseType);
    AppendTextElement(database, "SqlServerName", config.SqlServerName);
    AppendTextElement(database, "AccessDatabase", config.AccessDatabase);
    AppendTextElement(database, "SqlDatabase", config.SqlDatabase);
    // The file stores the opposite flag: Windows authentication on gives UseSQLAuth 0, and off
    // gives 1.
    AppendBoolElement(database, "UseSQLAuth", config.m_bWindowsAuth ? 0 : 1);
    AppendTextElement(database, "SqlServerUser", config.SqlServerUser);
    // The password goes into the file only in its encoded form; TaskPassword in WriteGlobals is
    // handled the same way.
    AppendTextElement(database, "SqlServerPassword", EncodeStoredPassword(config.SqlServerPassword));
}

// For settings stored as an element with only an "on" attribute, rather than as element text.
void AppendOnElement(XmlElement& root, const char* name, int on)
{
    XmlElement element = root.AppendChild(name);
    SetBoolAttribute(element, "on", on);
}

void WriteLogAndLimits(const CMasterConfig& config, XmlElement& root)
{
    XmlElement shortenLog = root.AppendChild("ShortenLog");
    SetBoolAttribute(shortenLog, "on", config.m_bShortenLog);
    SetIntAttribute(shortenLog, "length", config.m_nShortenLogLength);
    AppendOnElement(root, "OldLogFormat", config.OldLogFormat);
    AppendIntElement(root, "LogLevel", config.LogLevel);
    XmlElement mailSize = root.AppendChild("MailSize");
    SetBoolAttribute(mailSize, "on", config.m_bMailSizeOn);
    SetIntAttribute(mailSize, "length", config.m_nMailSizeKB);
    mailSize.SetAttribute("from", config.m_strMailSizeFrom);
    mailSize.SetAttribute("to", config.m_strMailSizeTo);
    XmlElement mailLimit = root.AppendChild("MailLimit");
    SetBoolAttribute(mailLimit, "on", config.m_bMailLimitOn);
    SetIntAttribute(mailLimit, "count", config.m_nMailLimit);
}

// Children are appended in call order, so this sequence fixes the layout of the global part of the
// file.
void WriteGlobals(const CMasterConfig& config, XmlElement& root, const CMasterConfig::FileContext& context)
{
    // The version written is the running program's, not a value kept in the configuration.
    AppendTextElement(root, "sorvaneVersion", platform::kProgramVersion);
    WritePreparsed(config, root, context);
    WriteArchiving(root, "Archiving", config.m_bArchive, config.m_nArchivePeriod, config.m_strArchiveFolder,
                   config.m_nArchiveDeleteMode);
    WriteArchiving(root, "LogArchiving", config.m_bLogArchive, config.m_nLogArchivePeriod,
                   config.m_strLogArchiveFolder, config.m_nLogArchiveDeleteMode);
    WriteDatabase(config, root);
    AppendOnElement(root, "Hyperlink", config.Hyperlink);
    AppendBoolElement(root, "CheckUpdates", config.CheckUpdates);
    AppendOnElement(root, "AutoUpdate", config.AutoUpdate);
    AppendOnElement(root, "AutoResend", config.AutoResend);
    AppendTextElement(root, "datadir", config.datadir);
    AppendTextElement(root, "TaskUser", config.TaskUser);
    AppendTextElement(root, "TaskPassword", EncodeStoredPassword(config.TaskPassword));
    AppendBoolElement(root, "PullDuplicates", config.PullDuplicates);
    AppendBoolElement(root, "ExtractAttachments", config.ExtractAttachments);
    AppendBoolElement(root, "ExtractAttachmentsNotifyUser", config.ExtractAttachmentsNotifyUser);
    AppendBoolElement(root, "ExtractAttachmentsNotifyPM", config.ExtractAttachmentsNotifyPM);
    AppendBoolElement(root, "ScanAllExceptGoods", config.ScanAllExceptGoods);
    AppendIntElement(root, "poptimeout", config.poptimeout);
    AppendIntElement(root, "connecttimeout", config.connecttimeout);
    AppendIntElement(root, "smtptimeout", config.smtptimeout);
    WriteLogAndLimits(config, root);
    AppendTextElement(root, "CmdLineStart", config.CmdLineStart);
    AppendTextElement(root, "CmdLineEnd", config.CmdLineEnd);
    AppendTextElement(root, "CmdLineVirusCheck", config.CmdLineVirusCheck);
}

// The file on disk holds settings this configuration does not: the save must not be their end.
bool FileHoldsMoreThanTheConfiguration(const CMasterConfig& config)
{
    return config.m_loadFailure == CMasterConfig::LoadFailure::Unreadable ||
           config.m_loadFailure == CMasterConfig::LoadFailure::Unparsable ||
           config.m_loadFailure == CMasterConfig::LoadFailure::Incomplete || config.m_bMainFileEntriesSkipped;
}

}  // namespace

}  // namespace config

using namespace config;

// Builds a fresh document from the in-memory configuration, then merges comments from the file on
// disk, backs it up when needed, and saves. Load failure state is cleared only after a successful
// save.
platform::Result<void> CMasterConfig::WriteMasterXml(const FileContext& context)
{
    XmlDocument document;
    XmlElement root = document.GetOrCreateRoot("sorvan");
    WriteGlobals(*this, root, context);
    WriteAccounts(*this, root);
    WriteMailingLists(*this, root);
    WriteRouting(*this, root);
    WriteSmtpServers(*this, root);

    // Plain string concatenation, so m_strDataFolder must already end with a path separator.
    const std::filesystem::path path = m_strDataFolder + "TelmoraSorvane.xml";
    // The admin's comments stay with their elements, so a save changes only the lines of what
    // changed. A file that cannot be read has no comments to keep.
    if (XmlDocument previous; previous.Load(path, XmlComments::Keep).Ok())
        document.KeepCommentsOf(previous);
    // A backup is made only when the file exists and the last load could not take all of it;
    // otherwise overwriting loses nothing that the configuration lacks.
    if (FileHoldsMoreThanTheConfiguration(*this) && std::filesystem::exists(path)) {
        auto backup = KeepBackupCopy(path, context.clock);
        if (!backup) {
            LogConfigLine(context.log, "write Config: " + backup.Error().text);
            // Returning before Save leaves the previous file unchanged whenever no backup could be
            // made.
            return backup.Error();
        }
        LogConfigLine(context.log, "write Config: the previous file is kept as " + backup.Value().string());
    }
    auto saved = document.Save(path);
    if (!saved) {
        LogConfigLine(context.log, "write Config: " + saved.Error().text);
        // On failure the load state is left as it was, so a later save still makes the backup.
        return saved;
    }
    // What is on disk now matches the configuration, so later saves skip the backup.
    m_loadFailure = LoadFailure::None;
    m_bMainFileEntriesSkipped = 0;
    return {};
}

// Fails without touching any file unless the last load found the file unparsable. On success it
// returns the path the file was moved to.
platform::Result<std::string> CMasterConfig::BackupUnparsableMasterXml(const FileContext& context) const
{
    if (m_loadFailure != LoadFailure::Unparsable)
        return platform::PermanentFailure("the main configuration file was not found unparsable");
    auto moved = MoveToBackup(m_strDataFolder + "TelmoraSorvane.xml", context.clock);
    if (!moved)
        return moved.Error();
    return moved.Value().string();
}

std::string CMasterConfig::NewestMasterXmlBackup() const
{
    std::string newest;
    std::error_code error;
    // With the error_code form, an unreadable folder ends the loop at once, so the result is empty
    // rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_strDataFolder, error)) {
        const std::string name = entry.path().filename().string();
        // The local time in the name has a fixed width, so the newest name sorts last.
        if (name.starts_with("TelmoraSorvane_backup_") && name.ends_with(".xml") && name > newest)
            newest = name;
    }
    // Empty when no backup exists; otherwise the full path, since the loop keeps only file names.
    return newest.empty() ? newest : m_strDataFolder + newest;
}
