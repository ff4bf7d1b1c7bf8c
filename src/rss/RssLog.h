// LogRss: a line of the RSS step for the RSS log.
#pragma once

#include <string>

#include "engine/EngineContext.h"
#include "platform/LogLine.h"

namespace kvRSSFramework {

inline void LogRss(const EngineContext& context, const std::string& text)
{
    context.log.WriteOldLogEntry(LogLevelNormal, LogKindRss, text);
}

}  // namespace kvRSSFramework
