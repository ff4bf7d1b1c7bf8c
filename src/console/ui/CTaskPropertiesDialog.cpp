#include "console/ui/CTaskPropertiesDialog.h"
#include "console/ui/WxText.h"

#include <wx/sizer.h>

#include "app/CSorvane10App.h"
#include "console/ui/CRunAsDialog.h"
#include "console/ui/CSchedulerPageView.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// Before the frame exists there is no tasks pane; the task's failures are in the admin log.
struct NoStatusPane : StatusPane {
    void SetLogTask(const std::string&, bool, int) override {}
};

}  // namespace

CTaskPropertiesDialog::CTaskPropertiesDialog(wxWindow* parent, CSchedulerPage& page)
    : wxDialog(parent, wxID_ANY, WxText(278), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "taskproperties")
{
    m_view = new CSchedulerPageView(this, WxText(183), page);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);
    Centre();
}

int RunTaskSchedulerWizard(CSorvane10App& app, Prompt& prompt)
{
    NoStatusPane pane;
    CSchedulerPage page(ConsoleTask::System(app.m_config, app.m_logging), prompt, pane);
    // Initialised, so the run-as user and the dialog's edits mark the configuration modified.
    page.InitialUpdate();
    return page.ShowTaskSchedulerWizard(
        [] { return AskRunAsUser(nullptr, ""); },
        [&page] {
            CTaskPropertiesDialog dialog(nullptr, page);
            return dialog.ShowModal() == wxID_OK;
        });
}

}  // namespace console
