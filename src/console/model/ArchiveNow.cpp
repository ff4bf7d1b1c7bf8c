/*
 * Runs one manual mail or log archiving. It builds an archive manager from the program's
 * configuration and logging plus the services' clock and store, and routes the manager's texts to
 * the tasks pane.
 */
#include "console/model/ArchiveNow.h"

#include "app/CSorvane10App.h"
#include "app/DataFolder.h"
#include "archive/CkvArchiveManager.h"
#include "platform/LogLine.h"

namespace console {

void RunArchiveNow(CSorvane10App& app, const ArchiveNowServices& services, ArchiveNowKind kind)
{
    StatusPane& pane = services.statusPane;
    kvArchive::CkvArchiveManager manager({app.m_config, app.m_logging, services.clock, services.store,
                                          kProgramRegistryKey, [&pane](const std::string& text, bool withLogLink) {
                                              // Texts asking for the log link get the receive-log
                                              // kind; the others get -1.
                                              pane.SetLogTask(text, true, withLogLink ? LogKindReceive : -1);
                                          }});
    if (kind == ArchiveNowKind::Mails)
        manager.ArchiveMails(true);
    else
        manager.ArchiveLogs(true);
}

}  // namespace console
