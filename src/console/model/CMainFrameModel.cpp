/*
 * Builds and tracks the main frame's page models and decides which page is shown and how the
 * toolbar and the tasks-pane groups look for it. It also routes account tasks and source choices
 * to the mail list. Two fixed arrays own the pages: view entry 2 stands for the mail list, and
 * entry 7 forwards to the chosen receive sub-view. Selection looks pages up in those arrays, so
 * CreateViews must run first, and a successful page selection calls that page's OnShow.
 */
#include "console/model/CMainFrameModel.h"

#include <cstdio>

#include "config/CMasterConfig.h"

namespace console {

namespace {

constexpr const char* kInvalidSource = "Invalid source index.";
constexpr const char* kDatabaseDisabled =
    "Database was temporarily disabled due to an error. Please check Your database settings.";

bool HasPage(int index)
{
    // Entries 0, 2, 3 and 13 of the view table get no page model, so View answers null for them.
    return index != 0 && index != 2 && index != 3 && index != 13;
}

}  // namespace

CMainFrameModel::CMainFrameModel(CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt,
                                 StatusPane& statusPane)
    : m_config(config), m_backend(backend), m_prompt(prompt), m_statusPane(statusPane)
{
}

void CMainFrameModel::CreateViews(const PageFactory& factory)
{
    const auto make = [&](int commandId) {
        // A null factory or a null result falls back to an empty CNamedPage, so every entry that
        // has a page gets a model.
        std::unique_ptr<CFormViewEx> page = factory ? factory(commandId, m_config) : nullptr;
        return page != nullptr ? std::move(page) : std::make_unique<CNamedPage>(m_config);
    };
    // Set before the pages fill, so entry 7 already resolves to receive sub-view 1.
    m_nCurrentView = 0;
    m_nCurrentReceiveView = 1;
    // Entry 7 of the page table is the current receive sub-view, never a page of its own.
    for (int index = 1; index < kViewCount; ++index)
        if (HasPage(index) && index != 7)
            m_ownedViews[static_cast<size_t>(index)] = make(kViewCommandBase + index);
    for (int index = 1; index < kReceiveViewCount; ++index)
        m_ownedReceiveViews[static_cast<size_t>(index)] = make(kReceiveCommandBase + index);
    // All pages are built before any is filled, and all fills finish before the first SelectView;
    // the home page's first OnShow therefore skips a second refresh.
    for (const auto& page : m_ownedViews)
        if (page != nullptr)
            page->InitialUpdate();
    for (const auto& page : m_ownedReceiveViews)
        if (page != nullptr)
            page->InitialUpdate();
    SelectView(ID_VIEW_HOME);
    // Turned on only at the end, so status texts reported while the pages fill never reach the
    // tasks pane.
    m_bPaneMessages = true;
}

CFormViewEx* CMainFrameModel::View(int index) const
{
    if (index < 0 || index >= kViewCount)
        return nullptr;
    // Entry 7 has no model of its own and answers whichever receive sub-view was chosen last.
    if (index == 7)
        return ReceiveView(m_nCurrentReceiveView);
    return m_ownedViews[static_cast<size_t>(index)].get();
}

CFormViewEx* CMainFrameModel::ReceiveView(int index) const
{
    if (index < 1 || index >= kReceiveViewCount)
        return nullptr;
    return m_ownedReceiveViews[static_cast<size_t>(index)].get();
}

CFormViewEx* CMainFrameModel::ShownPage() const
{
    return ReportShown() ? nullptr : View(m_nCurrentView);
}

void CMainFrameModel::SelectView(int commandId)
{
    int index = commandId - kViewCommandBase;
    // An out-of-range id falls back to index 0, which never gets a model; the flags below are
    // still set before the null check returns.
    if (index < 0 || index >= kViewCount)
        index = 0;
    const int id = kViewCommandBase + index;
    m_bReceiveToolbar = id == ID_VIEW_RECEIVING;
    m_bTasksPane = id != ID_VIEW_SUPPORT_FORUM;
    m_bSettingsGroup = id >= ID_VIEW_ACCOUNTS && id <= ID_VIEW_PLUGINS;
    // The mail list has no page model: it is shown by setting the current view to 2, which
    // ReportShown tests, and no OnShow runs.
    if (id == ID_VIEW_MAILS) {
        m_nCurrentView = 2;
        m_captionCommand = id;
        m_bMailsGroup = true;
        return;
    }
    if (View(index) == nullptr)
        return;
    m_nCurrentView = index;
    m_captionCommand = id;
    if (CFormViewEx* shown = ShownPage())
        shown->OnShow();
}

void CMainFrameModel::SelectReceiveView(int commandId)
{
    int index = commandId - kReceiveCommandBase;
    if (index < 0 || index >= kReceiveViewCount)
        index = 0;
    if (ReceiveView(index) == nullptr)
        return;
    m_nCurrentReceiveView = index;
    // The new sub-view is told it is shown only while the receive entry is the current view.
    if (m_nCurrentView == 7)
        ReceiveView(index)->OnShow();
}

std::string CMainFrameModel::StatusText() const
{
    if (!ReportShown() || m_mailsListed == 0)
        return {};
    char text[40];
    // Both numbers are the same count, e.g. 12 listed mails give "Mail 12/12".
    std::snprintf(text, sizeof text, "Mail %u/%u", m_mailsListed, m_mailsListed);
    return text;
}

void CMainFrameModel::OnChangeActiveTab(int tab)
{
    // Tabs 0 to 3 open their group's first page; any other tab is ignored.
    static constexpr int kFirstPage[] = {ID_VIEW_HOME, ID_VIEW_ACCOUNTS, ID_VIEW_VERSION, ID_VIEW_SUPPORT_FORUM};
    if (tab >= 0 && tab < 4)
        SelectView(kFirstPage[tab]);
}

bool CMainFrameModel::DatabaseTemporarilyDisabled() const
{
    return m_backend.StatisticsOn() != (m_config.UseDatabase != 0);
}

// No source chosen, or the database while it is switched off for this run: says why, false.
bool CMainFrameModel::SourceUsable(int source)
{
    if (source < 0) {
        m_prompt.Show(kInvalidSource, PromptIcon::Error);
        return false;
    }
    if (source == SourceDatabase && DatabaseTemporarilyDisabled()) {
        SetTasksPaneStatus(kDatabaseDisabled, true, LogKindReporting);
        return false;
    }
    return true;
}

void CMainFrameModel::OnAccountTask(int commandId, int source)
{
    if (!SourceUsable(source))
        return;
    // The command id minus the first task id is the account's position in the configuration's
    // list.
    const int index = commandId - ID_ACCOUNT_TASK_FIRST;
    const auto& accounts = m_config.m_accounts;
    // An index must name an existing account: a stale task of a deleted account shows nothing.
    if (index < 0 || static_cast<size_t>(index) >= accounts.size())
        return;
    m_highlightedAccount = index;
    // The name is stored rather than the account, so ReportAccount looks it up again each time.
    ShowMails(accounts[static_cast<size_t>(index)]->m_strName, source);
    SelectView(ID_VIEW_MAILS);
}

void CMainFrameModel::SelectMailSource(int source)
{
    if (!SourceUsable(source))
        return;
    // Search is off only for the file-system source.
    m_bSearchEnabled = source != SourceFileSystem;
    // With no mail list chosen yet, only the view changes and the source is not remembered.
    if (m_report)
        ShowMails(m_report->accountName, source);
    SelectView(ID_VIEW_MAILS);
}

void CMainFrameModel::ShowMails(const std::string& accountName, int source)
{
    m_report = ReportSelection{accountName, source};
}

CAccounts* CMainFrameModel::ReportAccount() const
{
    return m_report ? m_config.FindAccountByName(m_report->accountName) : nullptr;
}

void CMainFrameModel::SetTasksPaneStatus(const std::string& text, bool expand, int logKind)
{
    if (m_bPaneMessages)
        m_statusPane.SetLogTask(text, expand, logKind);
}

}  // namespace console
