// CTaskPropertiesDialog: the scheduled task's properties as a modal dialog: the scheduler page's
// controls over a CSchedulerPage, with OK (commit to the task) and Cancel. A first start shows
// it after the set-up wizard through RunTaskSchedulerWizard. Main (UI) thread only.
#pragma once

#include <wx/dialog.h>

#include "console/model/CSchedulerPage.h"

class CSorvane10App;

namespace console {

class CSchedulerPageView;

class CTaskPropertiesDialog : public wxDialog {
public:
    CTaskPropertiesDialog(wxWindow* parent, CSchedulerPage& page);
    CSchedulerPageView& View() { return *m_view; }

private:
    CSchedulerPageView* m_view = nullptr;
};

// The task step of a first start: asks for the run-as user when none is set, creates the task
// and shows its properties dialog. Non-zero when the task could not be created.
int RunTaskSchedulerWizard(CSorvane10App& app, Prompt& prompt);

}  // namespace console
