// What the mail protocol tests share: a log writer into a temporary folder at level 4, the
// failures it reports (what a batch run would show on standard error), and a check that no
// secret reached any log file.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "logging/CLogging.h"
#include "testsupport/TempDir.h"

class CapturedLog {
public:
    CapturedLog()
    {
        LogSettings settings;
        settings.dataFolder = m_folder.Folder();
        settings.LogLevel = 4;
        m_log.Configure(settings);
        m_log.SetFailureSink([this](std::string_view text) { m_failures.emplace_back(text); });
        m_log.SetNoticeSink([this](std::string_view text) { m_notices.emplace_back(text); });
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    const CLogging& Log() const { return m_log; }
    // The failures reported so far, oldest first.
    const std::vector<std::string>& Failures() const { return m_failures; }
    // The notices reported so far (standard error in a batch run, no failure), oldest first.
    const std::vector<std::string>& Notices() const { return m_notices; }

    // Every byte written to any file under the data folder.
    std::string AllText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path()))
            if (entry.is_regular_file()) {
                std::stringstream content;
                content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
                text += content.str();
            }
        return text;
    }

private:
    testsupport::TempDir m_folder;
    CLogging m_log;
    std::vector<std::string> m_failures;
    std::vector<std::string> m_notices;
};

template <class Connection>
void ExpectSecretNowhere(const CapturedLog& log, const Connection& connection, const std::string& secret)
{
    EXPECT_EQ(log.AllText().find(secret), std::string::npos) << "secret in a log file";
    for (const std::string& line : connection.Transcript())
        EXPECT_EQ(line.find(secret), std::string::npos) << "secret in transcript line: " << line;
}
