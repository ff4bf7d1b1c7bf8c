// Helpers of the configuration-file tests: fixture paths, whole-file reads, the text of the
// log files a test's log writer wrote, and a log writer pointed at a temporary data folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "testsupport/FileText.h"
#include "testsupport/ScopedFileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace testsupport {

inline std::filesystem::path ConfigFixture(const std::string& name)
{
    const char* source = std::getenv("SORVANE_TEST_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "tests/fixtures/config" / name;
}

// Everything written below "<data folder>/Logs".
inline std::string LogText(const std::string& dataFolder)
{
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataFolder + "Logs", error))
        if (entry.is_regular_file())
            text += ReadFileText(entry.path());
    return text;
}

inline void LogInto(CLogging& log, const std::string& dataFolder)
{
    LogSettings settings;
    settings.dataFolder = dataFolder;
    settings.OldLogFormat = 1;
    settings.LogLevel = 4;
    log.Configure(settings);
}

// A data folder and a program folder of their own, a fixed clock, a log writer into the data
// folder, and configurations that use them.
class ConfigFileTest : public ::testing::Test {
protected:
    ConfigFileTest() { LogInto(log, data.Folder()); }

    CMasterConfig::FileContext Context() const { return {log, program.Folder(), clock}; }
    std::unique_ptr<CMasterConfig> NewConfig() const
    {
        auto config = std::make_unique<CMasterConfig>();
        config->m_strDataFolder = data.Folder();
        return config;
    }
    std::string MainFile() const { return data.Folder() + "TelmoraSorvane.xml"; }
    std::unique_ptr<CMasterConfig> ReadFixture(const std::string& name) const
    {
        auto config = NewConfig();
        config->ReadMasterXml(ConfigFixture(name).string(), Context());
        return config;
    }
    // Saves `config` as the main file and reads that into a new configuration.
    std::unique_ptr<CMasterConfig> SaveAndReadBack(CMasterConfig& config) const
    {
        auto saved = config.WriteMasterXml(Context());
        EXPECT_TRUE(saved.Ok()) << (saved.Ok() ? "" : saved.Error().text);
        auto again = NewConfig();
        again->ReadMasterXml("", Context());
        EXPECT_EQ(again->m_bLoaded, 1);
        return again;
    }

    TempDir data;
    TempDir program;
    platform::FixedClock clock{platform::MakeLocalTime(2026, 1, 2, 3, 4, 5)};
    CLogging log{clock};
};

}  // namespace testsupport
