// What the program hands a page model, on a temporary data folder: the configuration, the log
// writer and the statistics database set up as the program sets them up at start, and the two
// folders. Page model tests need no application object.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "FakeConsoleBackend.h"
#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/SystemRoot.h"
#include "platform/Version.h"
#include "statistics/CReporting.h"
#include "testsupport/TempDir.h"

namespace consoletest {

struct PageFixture {
    PageFixture()
    {
        config.m_strDataFolder = dataFolder;
        logging.Configure({dataFolder, config.OldLogFormat, config.LogLevel, platform::kProgramVersion, ""});
        reporting.SetEnvironment(
            {&logging, &platform::DefaultClock(), platform::kProgramVersion, dataFolder, config.m_nMaxDeliveryRetries});
        reporting.Init(config.DatabaseType, config.m_bWindowsAuth, config.UseDatabase, config.AccessDatabase,
                       config.SqlServerUser, config.SqlServerPassword, config.SqlServerName, config.SqlDatabase);
    }

    testsupport::TempDir data;
    const std::string dataFolder = data.Folder();
    const std::string programFolder = platform::ExecutableFolder();
    CLogging logging;
    CMasterConfig config;
    CReporting reporting;
};

// The same with the fake backend that the page models ask instead of the program.
struct FakeBackendPageFixture : PageFixture {
    FakeConsoleBackend backend;
};

}  // namespace consoletest
