#include "app/CSorvane10App.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/SystemRoot.h"
#include "platform/Version.h"

static std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

CSorvane10App::CSorvane10App(std::string dataFolder, std::string programFolder, const platform::IClock& clock)
    : m_logging(clock),
      m_strDataFolder(WithTrailingSlash(dataFolder.empty() ? platform::DefaultDataFolder() : std::move(dataFolder))),
      m_strProgramFolder(programFolder.empty() ? platform::ExecutableFolder()
                                             : WithTrailingSlash(std::move(programFolder))),
      m_strVersion(platform::kProgramVersion),
      m_strTitle(m_strVersion + " Vore" + " x86"),
      m_clock(clock)
{
    m_config.m_strDataFolder = m_strDataFolder;
    ApplyConfiguration();
}

void CSorvane10App::ReadSystemFacts()
{
    m_strWindowsVersion.clear();
    CUtility::GetWindowsVersionText(m_strWindowsVersion);
    m_strComputerName = CUtility::GetLocalComputerName();
    m_config.m_strDnsDomain = CUtility::GetDnsDomain();
}

void CSorvane10App::ApplyConfiguration()
{
    m_logging.Configure({m_strDataFolder, m_config.OldLogFormat, m_config.LogLevel, m_strVersion, m_strWindowsVersion});
    m_reporting.SetEnvironment({&m_logging, &m_clock, m_strVersion, m_strDataFolder, m_config.m_nMaxDeliveryRetries});
    m_reporting.Init(m_config.DatabaseType, m_config.m_bWindowsAuth, m_config.UseDatabase, m_config.AccessDatabase,
                     m_config.SqlServerUser, m_config.SqlServerPassword, m_config.SqlServerName, m_config.SqlDatabase);
}

EngineContext CSorvane10App::MakeEngineContext()
{
    EngineContext context{m_config,        m_reporting,        m_logging,         m_clock,
                          m_strDataFolder, m_strProgramFolder, m_strComputerName, m_strTitle};
    if (m_runSmtpStops)
        context.smtpStops = m_runSmtpStops;
    if (m_runSpamListsHold)
        context.spamListsHold = m_runSpamListsHold;
    return context;
}

void CSorvane10App::ExitInstance()
{
    // Newest first, as the plug-ins were stacked when they were loaded. They stay loaded: the
    // plug-in manager unloads them when the configuration dies.
    for (const LoadedPlugin& plugin : m_config.m_pluginManager.Loaded())
        if (plugin.info->notify != nullptr)
            plugin.info->notify("end instance");

    if (m_crashReporter.IsLoaded()) {
        const auto released = m_crashReporter.Release();
        if (!released)
            Log(LogKindReceive, "FreeLibrary crash dll error " + released.Error().text);
    }
}

void CSorvane10App::Log(int kind, const std::string& text) const
{
    m_logging.WriteOldLogEntry(LogLevelNormal, kind, text);
}

void CSorvane10App::Report(int kind, const std::string& text) const
{
    std::fprintf(stderr, "%s\n", text.c_str());
    Log(kind, text);
}
