// Reading the legacy configuration file "zanticfg.xml" of version 7 and older: one SMTP server
// described by root elements, no database, routing, log archiving or plug-in settings.
#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"

namespace config {

namespace {

void ReadServerAuthentication(CSMTPConfig& server, const XmlElement& root, int passwordForm)
{
    // UseSMTPAuth carries the switch, method, user and password as attributes. Without the element
    // the server keeps the values Reset gave it.
    const XmlElement auth = root.Child("UseSMTPAuth");
    if (!auth)
        return;
    int on = 0;
    ReadBoolAttribute(auth, "on", on);
    // There are three cases. When on is true the method is read; when on is present but false,
    // AuthMethod becomes SmtpAuthNone; when on is missing, AuthMethod stays as Reset set it.
    if (on)
        ReadIntAttribute(auth, "method", server.AuthMethod);
    else if (auth.Attribute("on"))
        server.AuthMethod = SmtpAuthNone;
    ReadTextAttribute(auth, "smtpuser", server.User);
    // Decoded with the file's password form, so scrambled and Base64 files both yield the plain
    // password.
    if (const auto pass = auth.Attribute("smtppass"))
        server.Pass = DecodeStoredPassword(*pass, passwordForm);
}

// "host:port" names the host and the port in one text; without a colon the port is 25.
void ReadServerHost(CSMTPConfig& server, const XmlElement& root, const CMasterConfig::FileContext& context)
{
    // For example, "host:587" gives Host "host" and Port 587 while Name keeps "host:587"; "host"
    // alone gives Port 25.
    if (const XmlElement host = root.Child("smtphost")) {
        server.Name = host.Text();
        const size_t colon = server.Name.find(':');
        server.Host = server.Name.substr(0, colon);
        server.Port = colon == std::string::npos ? 25 : TextToInt(server.Name.substr(colon + 1));
    }
    // A separate smtpport element, read afterwards, overrides the port taken from smtphost. The
    // result is then range-checked.
    ReadInt(root.Child("smtpport"), server.Port);
    server.Port = CheckedPort(server.Port, 25, "smtphost \"" + server.Name + "\"", context.log);
    ReadText(root.Child("pmaddress"), server.Postmaster);
}

void ReadLegacySettings(CMasterConfig& config, const XmlElement& root, const CMasterConfig::FileContext& context)
{
    // This layout describes exactly one SMTP server, so any earlier list is dropped.
    config.m_smtpServers.clear();
    CSMTPConfig server;
    // Reset takes the timeout known so far. A later smtptimeout element therefore sets
    // server.Timeout again explicitly.
    server.Reset(config.smtptimeout);
    server.DefaultServer = 1;

    ReadServerAuthentication(server, root, config.m_bPasswordsBase64);
    ReadBool(root.Child("smtpusessl"), server.UseSSL);
    ReadPreparsed(config, root);
    ReadArchiving(config, root, ConfigLayout::Legacy);
    ReadOldArchivingSwitch(config, root);
    // Runs after both archiving reads, so the defaults see what they read.
    ApplyArchiveFolderDefaults(config, context);
    ReadBoolAttribute(root.Child("Hyperlink"), "on", config.Hyperlink);
    ReadBoolAttribute(root.Child("AutoUpdate"), "on", config.AutoUpdate);
    ReadBoolAttribute(root.Child("AutoResend"), "on", config.AutoResend);
    ReadDataDir(config, root, context);
    ApplyAccessDatabaseDefault(config, context);  // no database settings in this layout
    ReadServerHost(server, root, context);
    ReadBool(root.Child("sendfrompm"), config.m_bV8SendFromPM);
    ReadInt(root.Child("connecttimeout"), config.connecttimeout);
    ReadInt(root.Child("poptimeout"), config.poptimeout);
    if (const XmlElement timeout = root.Child("smtptimeout")) {
        config.smtptimeout = TextToInt(timeout.Text());
        server.Timeout = config.smtptimeout;
    }
    ReadLogAndLimitSettings(config, root);
    ReadCommandLines(config, root);
    // Must come before push_back, because the list stores a copy and later changes to server would
    // not reach it.
    CopyCommonServerValues(config, server);
    config.m_smtpServers.push_back(server);

    // Accounts come after ReadDataDir because each account's fallback folder is built from
    // m_strDataFolder.
    ReadAccounts(config, root, ConfigLayout::Legacy, context);
    ReadMailingLists(config, root);
}

}  // namespace

}  // namespace config

using namespace config;

void CMasterConfig::ReadMasterXmlOld(const std::string& path, const FileContext& context)
{
    LogConfigLine(context.log, "ReadMasterXmlOld " + path + " - loading sorvane config version 7 or older");
    XmlDocument document;
    // Stops here when loading fails; nothing of this file is read.
    if (!LoadMainDocument(*this, path, document, context))
        return;
    const XmlElement root = document.Root("sorvan");
    ReadGuarded(*this, context, "zanticfg.xml", [&] {
        // The version is read first, then the settings, both inside the one guarded call.
        ReadSorvaneVersion(*this, root);
        ReadLegacySettings(*this, root, context);
    });
}
