// CSorvane10App: the application object. One instance for the whole process (built in main,
// or by a test with a temporary data folder); it owns the configuration, the statistics
// database, the log writer, the utility and the process facts. Subsystem code is handed the
// members it needs; nothing copies them. One thread.
#pragma once

#include <string>

#include "config/CMasterConfig.h"
#include "statistics/CReporting.h"
#include "platform/CEventLogWriter.h"
#include "logging/CLogging.h"
#include "util/CUtility.h"

class CSorvane10App {
public:
    // Folders end with '/'. An empty data folder means the default one below the system root.
    explicit CSorvane10App(std::string dataFolder = {}, std::string programFolder = {});
    CSorvane10App(const CSorvane10App&) = delete;
    CSorvane10App& operator=(const CSorvane10App&) = delete;
    virtual ~CSorvane10App() = default;

    // Fills the process facts that start-up takes from the system (OS text, computer name,
    // DNS domain of the configuration).
    void ReadSystemFacts();
    // Hands the configuration's logging and database settings and the process facts to the log
    // writer and the statistics database; called after the configuration was loaded and
    // whenever those settings change.
    void ApplyConfiguration();

    CMasterConfig m_config;
    CReporting m_reporting;
    CLogging m_logging;
    CUtility m_utility;
    CEventLogWriter m_eventLog;
    std::string m_strDataFolder;
    std::string m_strProgramFolder;
    std::string m_strVersion;
    std::string m_strWindowsVersion;
    std::string m_strComputerName;
    std::string m_strTitle;
};

// The folder of the running executable, ending with '/'.
std::string ExecutableFolder();
