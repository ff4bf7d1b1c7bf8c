// The sections of the main configuration file "TelmoraSorvane.xml", shared by the readers of
// its three layouts (version 10, version 8, the legacy "zanticfg.xml") and by its writer.
// Readers add to the configuration object (meant for a freshly constructed one) and leave a
// setting as it was when its element or attribute is absent. Main thread only.
#pragma once

#include <exception>
#include <string>

#include "config/CMasterConfig.h"
#include "config/XmlDocument.h"

namespace config {

enum class ConfigLayout { Version10, Version8, Legacy };

// Loads the main file for a reader; on failure logs "Error loading XML document for main
// config file %s :" with the reason, records it in the configuration and returns false.
bool LoadMainDocument(CMasterConfig& config, const std::string& path, XmlDocument& document,
                      const CMasterConfig::FileContext& context);
// Runs `read`; when it throws, logs the reader's exception message for `fileName` and marks
// the configuration as not loaded (what was read stays). Else sets the loaded flag.
template <class Read>
void ReadGuarded(CMasterConfig& config, const CMasterConfig::FileContext& context, const char* fileName, Read read);
void LogReadException(CMasterConfig& config, const CMasterConfig::FileContext& context, const char* fileName,
                      const char* what);

// The value of the first character of a version text as a decimal digit (0 when none).
int VersionMajorDigit(const std::string& version);

// Global settings, reading side (MasterXmlGlobals.cpp).
// Reads "sorvaneVersion" and sets the file's password form from it.
void ReadSorvaneVersion(CMasterConfig& config, const XmlElement& root);
void ReadPreparsed(CMasterConfig& config, const XmlElement& root);
void ReadArchiving(CMasterConfig& config, const XmlElement& root, ConfigLayout layout);
void ReadDatabase(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                  const CMasterConfig::FileContext& context);
// An empty Access database path means "sorvane.db" in the data folder; so does a Windows path.
void ApplyAccessDatabaseDefault(CMasterConfig& config, const CMasterConfig::FileContext& context);
void ReadOldArchivingSwitch(CMasterConfig& config, const XmlElement& root);
void ApplyArchiveFolderDefaults(CMasterConfig& config, const CMasterConfig::FileContext& context);
void ReadDataDir(CMasterConfig& config, const XmlElement& root, const CMasterConfig::FileContext& context);
void ReadLogAndLimitSettings(CMasterConfig& config, const XmlElement& root);
void ReadCommandLines(CMasterConfig& config, const XmlElement& root);

// Global settings, writing side (MasterXmlWriter.cpp) lives with WriteMasterXml.

// Accounts (MasterXmlAccounts.cpp).
// The element name the writer gives an account: "Account" for an empty name, "A" before a
// first character outside "A".."z", "_" for blanks and for anything an XML name cannot hold.
std::string AccountElementName(const std::string& accountName);
// The account an element stands for: its "Name" attribute, else the element's name.
std::string AccountNameOfElement(const XmlElement& element);
void ReadAccounts(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                  const CMasterConfig::FileContext& context);
void WriteAccounts(const CMasterConfig& config, XmlElement& root);

// Mailing lists, routing and plug-in entries (MasterXmlRouting.cpp).
void ReadMailingLists(CMasterConfig& config, const XmlElement& root);
void WriteMailingLists(const CMasterConfig& config, XmlElement& root);
void ReadRouting(CMasterConfig& config, const XmlElement& root);
void WriteRouting(const CMasterConfig& config, XmlElement& root);
void ReadPluginEntries(CMasterConfig& config, const XmlElement& root, const CMasterConfig::FileContext& context);
// Gives every loaded plug-in without a settings entry one, then a routing template to every
// settings entry that has none yet.
void MatchPluginsAndMakeTemplates(CMasterConfig& config);

// SMTP servers (MasterXmlSmtp.cpp).
void ReadSmtpServers(CMasterConfig& config, const XmlElement& root, ConfigLayout layout,
                     const CMasterConfig::FileContext& context);
void WriteSmtpServers(const CMasterConfig& config, XmlElement& root);
// The common values of the older layouts, copied into a server read from them.
void CopyCommonServerValues(const CMasterConfig& config, CSMTPConfig& server);

template <class Read>
void ReadGuarded(CMasterConfig& config, const CMasterConfig::FileContext& context, const char* fileName, Read read)
{
    try {
        read();
        config.m_bLoaded = 1;
        config.m_loadFailure = CMasterConfig::LoadFailure::None;
    } catch (const std::exception& error) {
        LogReadException(config, context, fileName, error.what());
    }
}

}  // namespace config
