// The names of the enabled entries of the configured pre-parsed header list: what a parsed
// mail is told to mark (the recipient headers of the receive and delivery runs). Any thread.
#pragma once

#include <string>
#include <vector>

#include "config/CMasterConfig.h"

inline std::vector<std::string> EnabledPreparsedHeaders(const CMasterConfig& config)
{
    std::vector<std::string> names;
    for (const CustomPreparsed& entry : config.m_preparsed)
        if (entry.enabled)
            names.push_back(entry.header);
    return names;
}
