// EngineContext: what the receive and delivery engines take from the application object,
// which sits above them. It holds references, and shares the run's record of stopped SMTP
// servers; the application owns every object and keeps them alive for the whole run. Main
// thread only, like the engines that use it.
#pragma once

#include <memory>
#include <string>

#include "config/CMasterConfig.h"
#include "engine/SpamListsHold.h"
#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "smtp/SmtpServerStops.h"
#include "statistics/CReporting.h"

struct EngineContext {
    CMasterConfig& config;
    CReporting& reporting;
    const CLogging& log;
    const platform::IClock& clock;
    std::string dataFolder;     // ends with '/'
    std::string programFolder;  // ends with '/'
    std::string computerName;
    std::string title;
    // The spool's writes, flushes and renames (the system's calls; tests hand in faults).
    const platform::IFileIo& fileIo = platform::SystemFileIo();
    // The SMTP server entries stopped for this run, shared by delivery, warning mails and the
    // RSS step; a context of its own gets a record of its own (a console action), a batch run
    // hands every step the same one.
    std::shared_ptr<SmtpServerStops> smtpStops = std::make_shared<SmtpServerStops>();
    // What the run left waiting while the spam-lists file cannot be read; shared like smtpStops.
    std::shared_ptr<SpamListsHold> spamListsHold = std::make_shared<SpamListsHold>();
};
