#include "console/model/CArchivingPage.h"

#include "app/CSorvane10App.h"

namespace console {

namespace {

enum ArchivingStringId { IDS_DELETE_AFTER_ARCHIVING = 412, IDS_DELETE_WITHOUT_ARCHIVING = 421 };

}  // namespace

CArchivingPage::CArchivingPage(CSorvane10App& app, ArchiveNowServices services)
    : CFormViewEx(app.m_config), m_app(app), m_services(std::move(services)),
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
    RunArchiveNow(m_app, m_services, ArchiveNowKind::Mails);
}

}  // namespace console
