#include "console/model/CArchivingPage.h"


namespace console {

namespace {

enum ArchivingStringId { IDS_DELETE_AFTER_ARCHIVING = 412, IDS_DELETE_WITHOUT_ARCHIVING = 421 };

}  // namespace

CArchivingPage::CArchivingPage(CMasterConfig& config, ConsoleBackend& backend, ArchiveNowServices services)
    : CFormViewEx(config), m_backend(backend), m_services(std::move(services)),
      m_rows(IDS_DELETE_AFTER_ARCHIVING, IDS_DELETE_WITHOUT_ARCHIVING)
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
