// CMainFrameModel: what the console's main frame decides, without a window. It owns the page
// models of the two page tables (built once, never rebuilt), knows which page is shown, which
// receive sub-view was chosen last, whether the receive toolbar and the tasks pane show and
// which tasks-pane groups are open; it routes account tasks and mail-source changes to the mail
// list and status texts to the tasks pane. The wx frame renders this state after every call.
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleIds.h"
#include "console/model/ConsoleServices.h"

class CAccounts;
namespace console {

// The mail list the frame's report view shows: the account by name (the accounts page may
// delete or rename the account meanwhile, so no pointer is kept) and the source.
struct ReportSelection {
    std::string accountName;
    int source = SourceMailbox;
};

class CMainFrameModel {
public:
    CMainFrameModel(CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt, StatusPane& statusPane);

    // Builds every page model of both tables, fills each once, shows the home page and turns
    // the tasks pane's status texts on. `factory` may supply a page's model by its command id
    // (null: a named page that holds nothing yet).
    using PageFactory = std::function<std::unique_ptr<CFormViewEx>(int commandId, CMasterConfig& config)>;
    void CreateViews(const PageFactory& factory = {});

    void SelectView(int commandId);
    void SelectReceiveView(int commandId);
    // The outlook bar's group `tab` became the open one: it shows its first page.
    void OnChangeActiveTab(int tab);
    // An account task of the mails group (command 32783 + account index) with the tasks pane's
    // source selection `source` (-1: nothing selected).
    void OnAccountTask(int commandId, int source);
    void SelectMailSource(int source);
    void SetTasksPaneStatus(const std::string& text, bool expand, int logKind);

    // --- what the frame shows ---
    // The page shown; null while the mail list (report view) is shown or before CreateViews.
    CFormViewEx* ShownPage() const;
    bool ReportShown() const { return m_nCurrentView == 2; }
    int CurrentView() const { return m_nCurrentView; }
    int CurrentReceiveView() const { return m_nCurrentReceiveView; }
    // The command whose caption and icon the caption bar shows (0: none yet).
    int CaptionCommand() const { return m_captionCommand; }
    bool ReceiveToolbarShown() const { return m_bReceiveToolbar; }
    bool TasksPaneShown() const { return m_bTasksPane; }
    bool SettingsGroupExpanded() const { return m_bSettingsGroup; }
    bool MailsGroupExpanded() const { return m_bMailsGroup; }
    bool SearchEnabled() const { return m_bSearchEnabled; }
    // The account task drawn blue (-1: none).
    int HighlightedAccount() const { return m_highlightedAccount; }
    const std::optional<ReportSelection>& Report() const { return m_report; }
    // The account the mail list shows, looked up now; null when it no longer exists.
    CAccounts* ReportAccount() const;
    bool PaneMessages() const { return m_bPaneMessages; }

    // --- the status bar's text pane ---
    // What it shows: "Mail %u/%u" of the mail list's last filling while the mail list is shown
    // (nothing before the first filling or for an empty list); nothing on any other page.
    std::string StatusText() const;
    // The mail list was filled with `count` mails.
    void SetMailsListed(unsigned int count) { m_mailsListed = count; }

    // The page models by table index (null for empty entries).
    CFormViewEx* View(int index) const;
    CFormViewEx* ReceiveView(int index) const;

private:
    bool DatabaseTemporarilyDisabled() const;
    bool SourceUsable(int source);
    void ShowMails(const std::string& accountName, int source);

    CMasterConfig& m_config;
    ConsoleBackend& m_backend;
    Prompt& m_prompt;
    StatusPane& m_statusPane;
    std::array<std::unique_ptr<CFormViewEx>, kViewCount> m_ownedViews;
    std::array<std::unique_ptr<CFormViewEx>, kReceiveViewCount> m_ownedReceiveViews;
    int m_nCurrentView = -1;
    int m_nCurrentReceiveView = -1;
    int m_captionCommand = 0;
    bool m_bReceiveToolbar = false;
    bool m_bTasksPane = true;
    bool m_bSettingsGroup = false;
    bool m_bMailsGroup = false;
    bool m_bSearchEnabled = true;
    bool m_bPaneMessages = false;
    int m_highlightedAccount = -1;
    std::optional<ReportSelection> m_report;
    unsigned int m_mailsListed = 0;
};

}  // namespace console
