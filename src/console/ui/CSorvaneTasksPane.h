// CSorvaneTasksPane: the console's right-hand pane. Three groups: the mails group (mail source,
// one link per account, the search box), the settings group ("Save", "Settings path ...") and
// the message group at the bottom (date or status text, with "View log file..." links). It
// forwards every click to the frame's handlers and renders what the frame model decides.
// Main (UI) thread only.
#pragma once

#include <functional>
#include <vector>

#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/hyperlink.h>  // before the generic control's header, which needs its base
#include <wx/generic/hyperlink.h>
#include <wx/scrolwin.h>
#include <wx/srchctrl.h>

#include "console/model/ConsoleServices.h"

class CMasterConfig;

namespace console {

struct TasksPaneHandlers {
    std::function<void(int commandId)> accountTask;
    std::function<void(int source)> mailSource;
    std::function<void()> save;
    std::function<void()> chooseSettingsFolder;
    std::function<void(int logKind)> viewLogFile;
    std::function<void()> search;  // the search text was entered or cleared
};

class CSorvaneTasksPane : public wxScrolledWindow, public StatusPane {
public:
    CSorvaneTasksPane(wxWindow* parent, const CMasterConfig& config, TasksPaneHandlers handlers);

    void SetLogTask(const std::string& text, bool expand, int logKind) override;
    // Rebuilds the account links after accounts were added, removed or renamed.
    void RefreshAccountTasks();
    void ExpandMailsGroup(bool expand);
    void ExpandSettingsGroup(bool expand);
    void HighlightAccount(int index);
    void EnableSearch(bool enable);
    int MailSource() const { return m_source->GetSelection(); }
    // The search text; empty while the box shows its prompt.
    std::string GetSearchText() const;
    // The message group's texts, first the status, then the links (for tests).
    std::vector<std::string> MessageTexts() const;

private:
    wxCollapsiblePane* AddGroup(int captionId);
    wxGenericHyperlinkCtrl* AddTask(wxWindow* parent, wxSizer* sizer, const wxString& text, std::function<void()> action);
    void Relayout();
    int StatusWidth() const;

    const CMasterConfig& m_config;
    TasksPaneHandlers m_handlers;
    wxCollapsiblePane* m_mails = nullptr;
    wxCollapsiblePane* m_settings = nullptr;
    wxPanel* m_messages = nullptr;
    wxChoice* m_source = nullptr;
    wxSearchCtrl* m_search = nullptr;
    wxSizer* m_accountSizer = nullptr;
    std::vector<wxGenericHyperlinkCtrl*> m_accountTasks;
};

}  // namespace console
