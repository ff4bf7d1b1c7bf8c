// What the engine and receive-step tests share: an EngineContext over a fresh configuration, a
// disabled statistics database, a fixed clock and a log captured in a temporary data folder,
// with the text of each log kind's file.
#pragma once

#include <string>

#include "config/CMasterConfig.h"
#include "engine/EngineContext.h"
#include "platform/Clock.h"
#include "statistics/CReporting.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileText.h"

namespace testsupport {

class EngineTestContext {
public:
    explicit EngineTestContext(platform::TimePoint now = platform::MakeLocalTime(2026, 3, 1, 10, 0, 0))
        : m_clock(now)
    {
    }

    // Everything written to the log file of `kind` so far.
    std::string LogOf(int kind) const { return ReadFileText(m_logs.Log().TodaysLogFilePath(kind)); }

    CapturedLog m_logs;
    CMasterConfig m_config;
    CReporting m_reporting;
    platform::FixedClock m_clock;
    EngineContext m_context{m_config, m_reporting, m_logs.Log(), m_clock, "/nonexistent/", "/nonexistent/",
                            "testhost", "Batch"};
};

// The number of times `needle` occurs in `text`.
inline int CountOf(const std::string& text, const std::string& needle)
{
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace testsupport
