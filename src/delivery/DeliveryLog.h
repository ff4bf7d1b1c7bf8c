// Log helpers of the delivery library: its lines go to the send log, and its timing lines
// print seconds the way the delivery's texts expect ("%f"). Stateless; any thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "logging/CLogging.h"
#include "platform/LogLine.h"

inline void LogSend(const CLogging& log, std::string_view text, int level = LogLevelNormal)
{
    log.WriteOldLogEntry(level, LogKindSend, text);
}

// Seconds with six decimals, as printf's "%f" writes them.
std::string SecondsText(std::chrono::steady_clock::duration elapsed);
