// CRoutingPageView: the window of the routing page. Two grids (templates, rules) with their
// New and Delete buttons over a CViewSettingsReceiveRouting; it forwards finished cell edits,
// focus changes and the buttons to the model and shows the model's rows again after each New
// or Delete. The ellipsis cells open the condition dialogs. While the spam-lists file cannot be
// read, a notice above the grids says so. Main (UI) thread only.
#pragma once

#include "console/model/CViewSettingsReceiveRouting.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

class wxButton;

namespace console {

class CCustGridWnd;
class CPageNotice;

class CRoutingPageView : public CPageView {
public:
    CRoutingPageView(wxWindow* parent, const wxString& name, CViewSettingsReceiveRouting& model,
                     const PageServices& services);

    CCustGridWnd& Templates() { return *m_templates; }
    CCustGridWnd& Rules() { return *m_rules; }
    void OnNewTemplate();
    void OnDeleteTemplate();
    void OnNewRule();
    void OnDeleteRule();
    bool Layout() override;

private:
    wxSizer* MakeButtonRow(wxButton* newButton, wxButton* deleteButton, int captionId);
    void ShowTemplates();
    void ShowRules();
    void EnableButtons();
    void OnTemplateChanged(int row, int col);
    void OnRuleChanged(int row, int col);
    void EditTemplateConditions(int row);
    void EditRuleValues(int row);

    CViewSettingsReceiveRouting& m_model;
    CCustGridWnd* m_templates = nullptr;
    CCustGridWnd* m_rules = nullptr;
    wxButton* m_newTemplate = nullptr;
    wxButton* m_deleteTemplate = nullptr;
    wxButton* m_newRule = nullptr;
    wxButton* m_deleteRule = nullptr;
    CPageNotice* m_notice = nullptr;  // only while the spam-lists file cannot be read
};

}  // namespace console
