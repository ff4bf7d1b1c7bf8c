// CSchedulerPageView: the window of the scheduler page (and of the task properties dialog):
// the enabled box, the run period, start time and date, "every" in the box of the day
// interval, the end date, the repetition within the day (a box captioned by the check box that
// switches it on) with its until-time or duration, the run times and the run-as user. When the
// task cannot be written here, a warning says why and what to do instead: beside the first rows
// where the page has room, above them otherwise, wrapped to the width the page shows. It shows CSchedulerPage's form and hands every
// change back to it. Main (UI) thread only.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dateevt.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>

#include "console/model/CSchedulerPage.h"
#include "console/ui/CDatePicker.h"
#include "console/ui/CGroupCheck.h"
#include "console/ui/CPageView.h"

namespace console {

struct PageServices;

class CSchedulerPageView : public CPageView {
public:
    CSchedulerPageView(wxWindow* parent, const wxString& name, CSchedulerPage& page, const PageServices& services);
    // Without the frame's services (the task properties dialog).
    CSchedulerPageView(wxWindow* parent, const wxString& name, CSchedulerPage& page);

    void OnShown() override { Render(); }
    // Shows the model's values again.
    void Render();

private:
    void Build();
    void BuildWriteLimit();
    wxSizer* BuildDailyBox();
    wxSizer* BuildRepeatBox();
    void ShowWriteLimit();
    void WrapWriteLimit();
    // Beside the first rows, or above them.
    void PlaceWriteLimit(bool beside);
    void ReadForm();
    void EnableRepeat();
    void AskRunAs();

    CSchedulerPage& m_page;
    bool m_bRendering = false;
    wxBoxSizer* m_top = nullptr;  // the first rows' column, and the warning where it has room
    wxBoxSizer* m_writeLimitRow = nullptr;
    wxStaticBitmap* m_writeLimitIcon = nullptr;
    wxStaticText* m_writeLimit = nullptr;
    int m_firstRowsWidth = 0;
    bool m_bBeside = true;    // the warning stands beside the first rows, not above them
    int m_wrappedWidth = -1;  // the width the warning's text was wrapped to
    wxCheckBox* m_enabled = nullptr;
    wxChoice* m_period = nullptr;
    wxTimePickerCtrl* m_startTime = nullptr;
    CDatePicker* m_startDate = nullptr;
    wxSpinCtrl* m_every = nullptr;
    wxCheckBox* m_hasEnd = nullptr;
    CDatePicker* m_endDate = nullptr;
    CGroupCheck* m_repeat = nullptr;
    wxSpinCtrl* m_interval = nullptr;
    wxChoice* m_unit = nullptr;
    wxRadioButton* m_untilMode = nullptr;
    wxRadioButton* m_durationMode = nullptr;
    wxTimePickerCtrl* m_until = nullptr;
    wxSpinCtrl* m_hours = nullptr;
    wxSpinCtrl* m_minutes = nullptr;
    wxStaticText* m_hoursLabel = nullptr;
    wxStaticText* m_minutesLabel = nullptr;
    wxStaticText* m_lastRun = nullptr;
    wxStaticText* m_nextRun = nullptr;
    wxStaticText* m_runAs = nullptr;
};

}  // namespace console
