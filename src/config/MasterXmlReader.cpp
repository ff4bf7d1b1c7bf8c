// Reading the main configuration file in the version-10 and version-8 layouts.
#include <cctype>

#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"
#include "logging/CLogging.h"

namespace config {

namespace {

// Sends one line to the configuration log held in `context`.
void Log(const CMasterConfig::FileContext& context, const std::string& text)
{
    LogConfigLine(context.log, text);
}

std::string MainFilePath(const CMasterConfig& config, const std::string& path)
{
    // An empty path means the main file in the data folder.
    return path.empty() ? config.m_strDataFolder + "TelmoraSorvane.xml" : path;
}

// The root switches of the version-8 layout that every SMTP server of such a file copies.
void ReadVersion8ServerDefaults(CMasterConfig& config, const XmlElement& root)
{
    // These values are kept on the configuration. CopyCommonServerValues later hands them to every
    // version-8 server, so this must run before ReadSmtpServers.
    ReadInt(root.Child("smtpretries"), config.m_nMaxDeliveryRetries);
    const XmlElement notifications = root.Child("SendNotificationsToPM");
    ReadBoolAttribute(notifications, "on", config.m_bV8SendNotifications);
    ReadBoolAttribute(notifications, "POP3", config.m_bV8NotifyPOP3);
    ReadBoolAttribute(notifications, "SMTP", config.m_bV8NotifySMTP);
}

void ReadGlobalSwitches(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                        const CMasterConfig::FileContext& context)
{
    // Version 10 adds CheckUpdates, TaskUser, TaskPassword, PullDuplicates and LogLevel. Version 8
    // adds the root "sendfrompm" and the server defaults.
    const bool v10 = layout == ConfigLayout::Version10;
    ReadBoolAttribute(root.Child("Hyperlink"), "on", config.Hyperlink);
    if (v10)
        ReadBool(root.Child("CheckUpdates"), config.CheckUpdates);
    ReadBoolAttribute(root.Child("AutoUpdate"), "on", config.AutoUpdate);
    ReadBoolAttribute(root.Child("AutoResend"), "on", config.AutoResend);
    ReadDataDir(config, root, context);
    if (v10) {
        ReadText(root.Child("TaskUser"), config.TaskUser);
        if (const XmlElement password = root.Child("TaskPassword"))
            config.TaskPassword = DecodeStoredPassword(password.Text(), PasswordBase64);
        ReadBool(root.Child("PullDuplicates"), config.PullDuplicates);
    }
    ReadBool(root.Child("ExtractAttachments"), config.ExtractAttachments);
    ReadBool(root.Child("ExtractAttachmentsNotifyUser"), config.ExtractAttachmentsNotifyUser);
    ReadBool(root.Child("ExtractAttachmentsNotifyPM"), config.ExtractAttachmentsNotifyPM);
    ReadBool(root.Child("ScanAllExceptGoods"), config.ScanAllExceptGoods);
    if (!v10)
        ReadBool(root.Child("sendfrompm"), config.m_bV8SendFromPM);
    // poptimeout before the accounts (their default time-out), smtptimeout before the servers.
    ReadInt(root.Child("connecttimeout"), config.connecttimeout);
    ReadInt(root.Child("poptimeout"), config.poptimeout);
    ReadInt(root.Child("smtptimeout"), config.smtptimeout);
    if (!v10)
        ReadVersion8ServerDefaults(config, root);
    ReadLogAndLimitSettings(config, root);
    if (v10)
        ReadInt(root.Child("LogLevel"), config.LogLevel);
    ReadCommandLines(config, root);
}

void ReadMainSettings(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                      const CMasterConfig::FileContext& context)
{
    const bool v10 = layout == ConfigLayout::Version10;
    // ReadSorvaneVersion has already run, so ReadPreparsed sees the file's version when choosing
    // between short keys and names.
    ReadPreparsed(config, root);
    if (v10)
        ReadPluginEntries(config, root, context);
    ReadArchiving(config, root, layout);
    ReadDatabase(config, root, layout, context);
    ReadOldArchivingSwitch(config, root);  // after Archiving, which it overrides
    ApplyArchiveFolderDefaults(config, context);
    ReadGlobalSwitches(config, root, layout, context);
    ReadAccounts(config, root, layout, context);
    ReadMailingLists(config, root);
    ReadRouting(config, root);
    // Runs after ReadRouting, so templates read from the file, with their PluginName, are found
    // and not duplicated.
    if (v10)
        MatchPluginsAndMakeTemplates(config);
    // The servers come last, because ReadServer uses smtptimeout and the version-8 root defaults
    // read by ReadGlobalSwitches.
    ReadSmtpServers(config, root, layout, context);
}

}  // namespace

int VersionMajorDigit(const std::string& version)
{
    // Only the first character counts. "8.0" gives 8, while "" and "v8" give 0.
    if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0])))
        return 0;
    return version[0] - '0';
}

bool LoadMainDocument(CMasterConfig& config, const std::string& path, XmlDocument& document,
                      const CMasterConfig::FileContext& context)
{
    // On success `document` keeps the parsed file for the caller to read from.
    XmlLoadResult loaded = document.Load(path);
    // Well-formed XML of another kind holds none of our settings: read as empty, the next save
    // would replace it without a backup.
    if (loaded.Ok() && !document.Root("sorvan"))
        loaded = {XmlLoadFailure::Unparsable, XmlErrorText(0, 0, 0, "the root element is not <sorvan>")};
    if (loaded.Ok())
        return true;
    switch (loaded.failure) {
    // Missing and Unreadable map one to one. Every other failure kind is recorded as Unparsable.
    case XmlLoadFailure::Missing: config.m_loadFailure = CMasterConfig::LoadFailure::Missing; break;
    case XmlLoadFailure::Unreadable: config.m_loadFailure = CMasterConfig::LoadFailure::Unreadable; break;
    default: config.m_loadFailure = CMasterConfig::LoadFailure::Unparsable; break;
    }
    // A file that cannot be read has no position in it: code, line and column are 0 and the
    // system's reason is the description.
    config.m_strLoadError =
        loaded.failure == XmlLoadFailure::Unparsable ? loaded.text : XmlErrorText(0, 0, 0, loaded.text);
    Log(context, "Error loading XML document for main config file " + path + " :" + config.m_strLoadError);
    return false;
}

void LogReadException(CMasterConfig& config, const CMasterConfig::FileContext& context, const char* fileName,
                      const char* what)
{
    // Not marked loaded: a half-read configuration must never be saved over the whole file.
    config.m_bLoaded = 0;
    // Incomplete marks a file that loaded but failed while being read, as opposed to the load
    // failures recorded in LoadMainDocument.
    config.m_loadFailure = CMasterConfig::LoadFailure::Incomplete;
    Log(context, std::string("Exception on loading XML document for main config file ") + fileName +
                     ". please check your config. " + what);
}

}  // namespace config

using namespace config;

void CMasterConfig::ReadMasterXml(const std::string& path, const FileContext& context)
{
    const std::string file = MainFilePath(*this, path);
    XmlDocument document;
    // A load failure has already been logged and recorded, so the configuration is left as it was.
    if (!LoadMainDocument(*this, file, document, context))
        return;
    const XmlElement root = document.Root("sorvan");
    std::string version;
    // The version is read into a local value here. The configuration's own sorvaneVersion is set
    // only inside the guarded read.
    ReadText(root.Child("sorvaneVersion"), version);
    if (VersionMajorDigit(version) == 8) {
        // The original `path` is passed on, so ReadMasterXml2008 resolves the same file and loads
        // it again from scratch. The document loaded here is dropped.
        ReadMasterXml2008(path, context);
        return;
    }
    Log(context, "ReadMasterXml " + file + " - loading sorvane config version 10");
    // ReadGuarded sets the loaded flag only when the whole read finishes without an exception.
    ReadGuarded(*this, context, "TelmoraSorvane.xml", [&] {
        ReadSorvaneVersion(*this, root);
        ReadMainSettings(*this, root, ConfigLayout::Version10, context);
    });
}

void CMasterConfig::ReadMasterXml2008(const std::string& path, const FileContext& context)
{
    const std::string file = MainFilePath(*this, path);
    // Unlike ReadMasterXml, this logs the layout before loading. A failed load therefore shows
    // both lines.
    Log(context, "ReadMasterXml2008 " + file + " - loading sorvane config version 8");
    XmlDocument document;
    if (!LoadMainDocument(*this, file, document, context))
        return;
    const XmlElement root = document.Root("sorvan");
    ReadGuarded(*this, context, "TelmoraSorvane.xml", [&] {
        ReadSorvaneVersion(*this, root);
        ReadMainSettings(*this, root, ConfigLayout::Version8, context);
    });
}
