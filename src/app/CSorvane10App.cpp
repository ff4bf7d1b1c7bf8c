#include "app/CSorvane10App.h"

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

std::string ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("./") : WithTrailingSlash(exe.parent_path().string());
}

CSorvane10App::CSorvane10App(std::string dataFolder, std::string programFolder)
    : m_strDataFolder(WithTrailingSlash(dataFolder.empty() ? platform::DefaultDataFolder() : std::move(dataFolder))),
      m_strProgramFolder(programFolder.empty() ? ExecutableFolder() : WithTrailingSlash(std::move(programFolder))),
      m_strVersion(platform::kProgramVersion)
{
    m_config.m_strDataFolder = m_strDataFolder;
    ApplyConfiguration();
}

void CSorvane10App::ReadSystemFacts()
{
    CUtility::GetWindowsVersionText(m_strWindowsVersion);
    m_strComputerName = CUtility::GetLocalComputerName();
    m_config.m_strDnsDomain = CUtility::GetDnsDomain();
}

void CSorvane10App::ApplyConfiguration()
{
    m_logging.Configure({m_strDataFolder, m_config.OldLogFormat, m_config.LogLevel, m_strVersion, m_strWindowsVersion});
    m_reporting.SetEnvironment({&m_logging, nullptr, m_strVersion, m_strDataFolder, m_config.m_nMaxDeliveryRetries});
    m_reporting.Init(m_config.DatabaseType, m_config.m_bWindowsAuth, m_config.UseDatabase, m_config.AccessDatabase,
                     m_config.SqlServerUser, m_config.SqlServerPassword, m_config.SqlServerName, m_config.SqlDatabase);
}
