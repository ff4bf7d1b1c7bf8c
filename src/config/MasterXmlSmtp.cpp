// The SMTP server list of the main configuration file, version-10 and version-8 forms.
#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"

namespace config {

namespace {

void ReadAuthentication(CSMTPConfig& server, const XmlElement& element, ConfigLayout layout)
{
    // Version 8 gates the method behind "UseAuthentication". When that is absent or false, the
    // server gets SmtpAuthNone and "AuthMethod" is not read.
    if (layout == ConfigLayout::Version8) {
        int useAuthentication = 0;
        ReadBoolAttribute(element, "UseAuthentication", useAuthentication);
        if (!useAuthentication) {
            server.AuthMethod = SmtpAuthNone;
            return;
        }
    }
    // Version 10, and version 8 with authentication on, take "AuthMethod" as stored. An absent
    // attribute keeps the value from Reset.
    ReadIntAttribute(element, "AuthMethod", server.AuthMethod);
}

// Every element starts from a reset record, so no element inherits the login of the one before.
void ReadServer(CMasterConfig& config, const XmlElement& element, ConfigLayout layout,
                const CMasterConfig::FileContext& context)
{
    CSMTPConfig server;
    // Reset receives the global smtptimeout, which is why ReadGlobalSwitches reads it before the
    // servers.
    server.Reset(config.smtptimeout);
    const bool v10 = layout == ConfigLayout::Version10;
    if (v10) {
        const XmlElement notifications = element.Child("SendNotificationsToPM");
        ReadBoolAttribute(notifications, "on", server.SendNotificationsToPM);
        ReadBoolAttribute(notifications, "POP3", server.POP3);
        ReadBoolAttribute(notifications, "SMTP", server.SMTP);
    }
    // Without a "Name" attribute the server is discarded, including the notification flags just
    // read.
    if (!element.Attribute("Name"))
        return;
    ReadTextAttribute(element, "Name", server.Name);
    ReadBoolAttribute(element, "DefaultServer", server.DefaultServer);
    ReadTextAttribute(element, "Host", server.Host);
    ReadIntAttribute(element, "Port", server.Port);
    // CheckedPort is given 25 as the fallback port. The server's name labels any log line it
    // writes.
    server.Port = CheckedPort(server.Port, 25, "SMTP server '" + server.Name + "'", context.log);
    if (v10)
        ReadIntAttribute(element, "Timeout", server.Timeout);
    ReadBoolAttribute(element, "UseSSL", server.UseSSL);
    ReadTextAttribute(element, "Postmaster", server.Postmaster);
    ReadAuthentication(server, element, layout);
    ReadTextAttribute(element, "User", server.User);
    if (const auto pass = element.Attribute("Pass"))
        server.Pass = DecodeStoredPassword(*pass, config.m_bPasswordsBase64);
    if (v10) {
        ReadIntAttribute(element, "smtpretries", server.smtpretries);
        ReadBoolAttribute(element, "sendfrompm", server.sendfrompm);
        ReadTextAttribute(element, "PinnedFingerprint", server.m_strPinnedFingerprint);
    } else {
        // Version 8 servers get notifications, sender and retries from the root values read
        // earlier.
        CopyCommonServerValues(config, server);
    }
    config.m_smtpServers.push_back(server);
}

void WriteServer(const CSMTPConfig& server, XmlElement& list)
{
    // Every attribute the version-10 reader takes is written, including Timeout, AuthMethod and
    // the per-server retries.
    XmlElement element = list.AppendChild("SMTPServer");
    element.SetAttribute("Name", server.Name);
    SetBoolAttribute(element, "DefaultServer", server.DefaultServer);
    element.SetAttribute("Host", server.Host);
    SetIntAttribute(element, "Port", server.Port);
    SetIntAttribute(element, "Timeout", server.Timeout);
    SetBoolAttribute(element, "UseSSL", server.UseSSL);
    element.SetAttribute("Postmaster", server.Postmaster);
    SetIntAttribute(element, "AuthMethod", server.AuthMethod);
    element.SetAttribute("User", server.User);
    element.SetAttribute("Pass", EncodeStoredPassword(server.Pass));
    SetIntAttribute(element, "smtpretries", server.smtpretries);
    SetBoolAttribute(element, "sendfrompm", server.sendfrompm);
    // Written only when set, so the files of servers without one stay as they were.
    if (!server.m_strPinnedFingerprint.empty())
        element.SetAttribute("PinnedFingerprint", server.m_strPinnedFingerprint);
    // Notifications are written as a child element, where ReadServer looks for them in version 10.
    XmlElement notifications = element.AppendChild("SendNotificationsToPM");
    SetBoolAttribute(notifications, "on", server.SendNotificationsToPM);
    SetBoolAttribute(notifications, "POP3", server.POP3);
    SetBoolAttribute(notifications, "SMTP", server.SMTP);
}

}  // namespace

void ReadSmtpServers(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                     const CMasterConfig::FileContext& context)
{
    std::vector<XmlElement> elements;
    // Servers are collected from every "SMTPServerList" element, in document order.
    for (const XmlElement& list : root.Children("SMTPServerList"))
        for (const XmlElement& element : list.Children("SMTPServer"))
            elements.push_back(element);
    if (elements.empty())
        return;
    // The current list is cleared only when the file holds at least one server element. Elements
    // without a name still count, so the list can end up empty.
    config.m_smtpServers.clear();
    for (const XmlElement& element : elements)
        ReadServer(config, element, layout, context);
}

void WriteSmtpServers(const CMasterConfig& config, XmlElement& root)
{
    XmlElement list = root.AppendChild("SMTPServerList");
    for (const CSMTPConfig& server : config.m_smtpServers)
        WriteServer(server, list);
}

void CopyCommonServerValues(const CMasterConfig& config, CSMTPConfig& server)
{
    // Fills the fields that the version-8 server element does not carry itself.
    server.SendNotificationsToPM = config.m_bV8SendNotifications;
    server.POP3 = config.m_bV8NotifyPOP3;
    server.SMTP = config.m_bV8NotifySMTP;
    server.sendfrompm = config.m_bV8SendFromPM;
    server.smtpretries = config.m_nMaxDeliveryRetries;
}

}  // namespace config
