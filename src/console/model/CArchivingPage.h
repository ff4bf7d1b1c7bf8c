// CArchivingPage: the model of the archiving page. Its rows are the mail archiving settings
// (ArchiveSettingsRows: on, interval, delete mode, folder), read from the configuration once
// and written back by CommitSettings; "Archive Mails Now" commits them first, so the run uses
// what the page shows while the file on disk changes only when the console saves.
// Main (UI) thread only.
#pragma once

#include "console/model/ArchiveNow.h"
#include "console/model/ArchiveSettingsRows.h"
#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"

namespace console {

class CArchivingPage : public CFormViewEx {
public:
    CArchivingPage(CMasterConfig& config, ConsoleBackend& backend, ArchiveNowServices services);

    void CommitSettings() override;
    // Commits the rows, then runs the mail archiving at once (also while archiving is off).
    void ArchiveMailsNow();

    ArchiveSettingsRows& Rows() { return m_rows; }

protected:
    void Fill() override;

private:
    ConsoleBackend& m_backend;
    ArchiveNowServices m_services;
    ArchiveSettingsRows m_rows;
};

}  // namespace console
