/*
 * The archiving page binds its rows to the mail archiving fields on every Fill and commit. Its
 * "archive now" action commits first, then hands the run to the back end with the page's services.
 */
#include "console/model/CArchivingPage.h"

#include "platform/StringIds.h"

namespace console {

CArchivingPage::CArchivingPage(CMasterConfig& config, ConsoleBackend& backend, ArchiveNowServices services)
    : CFormViewEx(config), m_backend(backend), m_services(std::move(services)),
      m_rows(string_id::kDeleteAfterArchiving, string_id::kDeleteWithoutArchiving)
{
}

void CArchivingPage::Fill()
{
    m_rows.Fill(MailArchiveFields(Config()));
}

void CArchivingPage::CommitSettings()
{
    m_rows.Commit(MailArchiveFields(Config()));
}

void CArchivingPage::ArchiveMailsNow()
{
    CommitSettings();
    m_backend.ArchiveNow(ArchiveNowKind::Mails, m_services);
}

}  // namespace console
