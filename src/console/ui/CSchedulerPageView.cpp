/*
 * Builds the scheduler page's controls once, fills them from CSchedulerPage's form in Render, and
 * sends every edit back through ReadForm. ReadForm copies all fields into a copy of the form and
 * calls SetForm. m_bRendering stays raised for the whole of Render, so change events raised by
 * setting values are not read back as user edits. The write-limit warning row moves between m_top,
 * beside the first rows, and the outer sizer above them, and WrapWriteLimit wraps it again on each
 * size event. The run-as button asks for a user, hands the answer to the page and renders again.
 */
#include "console/ui/CSchedulerPageView.h"
#include "console/ui/CRunAsDialog.h"
#include "console/ui/WrappedText.h"
#include "console/ui/WxText.h"

#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

#include "platform/StringTable.h"

namespace console {

namespace {

constexpr int kMargin = 10;  // DIP, around the page's parts
constexpr int kIconGap = 8;  // DIP
constexpr int kWarningWidth = 560;  // DIP: the longest line that still reads well
constexpr int kNarrowestWarning = 160;  // DIP: narrower, it would stand too many lines high

// Turns the form's year, its 1-based month and its day into a wxDateTime, and falls back to today
// for a month or day out of range or a year before 1970; for example, year 1969 gives today.
wxDateTime DateOf(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970)
        return wxDateTime::Today();
    // wxDateTime counts months from 0, so the form's month 3 becomes index 2.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year);
}

// A time of day on today's date; Today() is midnight, so the seconds stay zero and only the hour
// and minute vary.
wxDateTime TimeOf(int hour, int minute)
{
    wxDateTime time = wxDateTime::Today();
    time.SetHour(static_cast<wxDateTime::wxDateTime_t>(hour)).SetMinute(static_cast<wxDateTime::wxDateTime_t>(minute));
    return time;
}

}  // namespace

// Delegates to the constructor without services; this page does not use the services.
CSchedulerPageView::CSchedulerPageView(wxWindow* parent, const wxString& name, CSchedulerPage& page,
                                       const PageServices& /*services*/)
    : CSchedulerPageView(parent, name, page)
{
}

CSchedulerPageView::CSchedulerPageView(wxWindow* parent, const wxString& name, CSchedulerPage& page)
    : CPageView(parent, name), m_page(page)
{
    // Build must come first, because Render writes into the controls that Build creates.
    Build();
    Render();
}

void CSchedulerPageView::Build()
{
    // Adds a label and its control as one row of a two-column flex grid.
    const auto row = [this](wxSizer* grid, int label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, WxText(label)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    };
    m_enabled = new wxCheckBox(this, wxID_ANY, WxText(229));
    m_period = new wxChoice(this, wxID_ANY);
    // Render selects the entry at the index of form.period, and ReadForm casts the selection back,
    // so these entries must follow the order of RunPeriod's values.
    for (int id : {344, 601, 360})
        m_period->Append(WxText(id));
    m_startTime = new wxTimePickerCtrl(this, wxID_ANY);
    m_startDate = new CDatePicker(this, "startDate");
    m_hasEnd = new wxCheckBox(this, wxID_ANY, WxText(236));
    m_endDate = new CDatePicker(this, "endDate");
    m_lastRun = new wxStaticText(this, wxID_ANY, "");
    m_nextRun = new wxStaticText(this, wxID_ANY, "");
    m_nextRun->SetName("nextRun");
    m_runAs = new wxStaticText(this, wxID_ANY, "");
    auto* runAs = new wxButton(this, wxID_ANY, WxText(243));

    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    grid->Add(m_enabled);
    // The spacer fills the second column, so the next label starts a new row.
    grid->AddSpacer(0);
    row(grid, 230, m_period);
    row(grid, 231, m_startTime);
    row(grid, 232, m_startDate);
    // The first rows, the day interval and the end date in a column; the warning stands beside it
    // where the page has room (above the page it would push the page's buttons out of sight).
    auto* firstRows = new wxBoxSizer(wxVERTICAL);
    firstRows->Add(grid, 0, wxBOTTOM, FromDIP(kMargin));
    firstRows->Add(BuildDailyBox(), 0, wxEXPAND);
    auto* end = new wxBoxSizer(wxHORIZONTAL);
    end->Add(m_hasEnd, 0, wxALIGN_CENTER_VERTICAL);
    end->Add(m_endDate, 0, wxLEFT, FromDIP(8));
    firstRows->Add(end, 0, wxTOP | wxBOTTOM, FromDIP(kMargin));
    // Measured before the warning joins m_top; WrapWriteLimit subtracts this width to find the
    // room left beside the first rows.
    m_firstRowsWidth = firstRows->CalcMin().x;
    m_top = new wxBoxSizer(wxHORIZONTAL);
    m_top->Add(firstRows, 1);
    // Needs m_top to exist, and puts the warning beside the first rows to match m_bBeside's
    // initial true.
    BuildWriteLimit();
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_top, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, FromDIP(kMargin));
    outer->Add(BuildRepeatBox(), 0, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(kMargin));
    auto* runs = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    runs->Add(new wxStaticText(this, wxID_ANY, WxText(183)));
    runs->AddSpacer(0);
    row(runs, 184, m_lastRun);
    row(runs, 185, m_nextRun);
    runs->Add(runAs);
    runs->Add(m_runAs, 0, wxALIGN_CENTER_VERTICAL);
    outer->Add(runs, 0, wxALL, FromDIP(kMargin));
    SetSizer(outer);
    // Skip lets the default sizing and layout run; the warning is then wrapped again for the new
    // width.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        WrapWriteLimit();
    });

    // These binds come after BuildDailyBox and BuildRepeatBox, so m_every, m_repeat, m_until and
    // the others are already created. Every edit reads the whole form back.
    const auto changed = [this](wxEvent&) { ReadForm(); };
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_period, m_unit})
        control->Bind(wxEVT_CHOICE, changed);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_hasEnd, m_repeat})
        control->Bind(wxEVT_CHECKBOX, changed);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_untilMode, m_durationMode})
        control->Bind(wxEVT_RADIOBUTTON, changed);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_every, m_interval, m_hours, m_minutes})
        control->Bind(wxEVT_SPINCTRL, changed);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_startTime, m_until})
        control->Bind(wxEVT_TIME_CHANGED, changed);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_startDate, m_endDate})
        control->Bind(wxEVT_DATE_CHANGED, changed);
    // The enabled state is kept apart from the form; the same m_bRendering guard keeps Render's
    // SetValue from echoing into SetEnabled.
    m_enabled->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (!m_bRendering)
            m_page.SetEnabled(m_enabled->GetValue());
    });
    runAs->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AskRunAs(); });
}

// The warning icon left of the text that says why the task cannot be written, beside the first
// rows; hidden while the task can be written.
void CSchedulerPageView::BuildWriteLimit()
{
    m_writeLimitIcon = new wxStaticBitmap(this, wxID_ANY,
                                          wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER, FromDIP(wxSize(24, 24))));
    m_writeLimit = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "writeLimit");
    m_writeLimitRow = new wxBoxSizer(wxHORIZONTAL);
    m_writeLimitRow->Add(m_writeLimitIcon, 0, wxRIGHT, FromDIP(kIconGap));
    m_writeLimitRow->Add(m_writeLimit);
    // Same flags as PlaceWriteLimit uses when it moves the row back beside the first rows.
    m_top->Add(m_writeLimitRow, 0, wxLEFT, FromDIP(2 * kMargin));
}

// "Every N days" in the box of the day interval.
wxSizer* CSchedulerPageView::BuildDailyBox()
{
    auto* daily = new wxStaticBoxSizer(wxHORIZONTAL, this, WxText(233));
    wxStaticBox* box = daily->GetStaticBox();
    box->SetName("dailyBox");
    // Parented to the static box, as a wxStaticBoxSizer's contents are; the day count ranges from
    // 0 to 365.
    m_every = new wxSpinCtrl(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 365);
    daily->Add(new wxStaticText(box, wxID_ANY, WxText(234)), 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(4));
    daily->Add(m_every, 0, wxALL, FromDIP(4));
    daily->Add(new wxStaticText(box, wxID_ANY, WxText(235)), 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(4));
    return daily;
}

// The repetition within the day, in a box whose caption is the check box that switches it on.
wxSizer* CSchedulerPageView::BuildRepeatBox()
{
    m_repeat = new CGroupCheck(this, WxText(237));
    // The check box is passed as the box's label window, so the caption is the switch itself.
    auto* box = new wxStaticBox(this, wxID_ANY, m_repeat);
    box->SetName("repeatBox");
    m_interval = new wxSpinCtrl(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 9999,
                                0, "repeatInterval");
    m_unit = new wxChoice(box, wxID_ANY);
    // Like the period, Render and ReadForm map the selection index directly to RepeatUnit, so this
    // order must match that enum.
    for (int id : {164, 165})
        m_unit->Append(WxText(id));
    m_untilMode = new wxRadioButton(box, wxID_ANY, WxText(239), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_durationMode = new wxRadioButton(box, wxID_ANY, WxText(240));
    m_until = new wxTimePickerCtrl(box, wxID_ANY);
    m_hours = new wxSpinCtrl(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 9999, 0,
                             "durationHours");
    m_minutes = new wxSpinCtrl(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 59);

    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    grid->Add(new wxStaticText(box, wxID_ANY, WxText(234)), 0, wxALIGN_CENTER_VERTICAL);
    auto* interval = new wxBoxSizer(wxHORIZONTAL);
    interval->Add(m_interval);
    interval->Add(m_unit, 0, wxLEFT, FromDIP(4));
    grid->Add(interval);
    grid->Add(new wxStaticText(box, wxID_ANY, WxText(238)), 0, wxALIGN_CENTER_VERTICAL);
    auto* until = new wxBoxSizer(wxHORIZONTAL);
    until->Add(m_untilMode, 0, wxALIGN_CENTER_VERTICAL);
    until->Add(m_until, 0, wxLEFT, FromDIP(4));
    grid->Add(until);
    grid->AddSpacer(0);
    auto* duration = new wxBoxSizer(wxHORIZONTAL);
    duration->Add(m_durationMode, 0, wxALIGN_CENTER_VERTICAL);
    duration->Add(m_hours, 0, wxLEFT, FromDIP(4));
    m_hoursLabel = new wxStaticText(box, wxID_ANY, WxText(241));
    duration->Add(m_hoursLabel, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(4));
    grid->Add(duration);
    // The minutes on a line of their own, under the hours: one line is wider than the page
    // area of the smallest window.
    auto* minutes = new wxBoxSizer(wxHORIZONTAL);
    // Indented by the radio button's width plus the same 4 DIP gap, so the minutes field lines up
    // under the hours field.
    minutes->Add(m_minutes, 0, wxLEFT, m_durationMode->GetBestSize().x + FromDIP(4));
    m_minutesLabel = new wxStaticText(box, wxID_ANY, WxText(242));
    minutes->Add(m_minutesLabel, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, FromDIP(4));
    grid->AddSpacer(0);
    grid->Add(minutes);
    auto* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    sizer->Add(grid, 0, wxALL, FromDIP(4));
    // Gives the check its box; EnableRepeat calls UpdateGroupControls before narrowing the mode
    // fields.
    m_repeat->SetGroupbox(box);
    return sizer;
}

void CSchedulerPageView::Render()
{
    // Stays raised until the last line, so any change events from the SetValue calls below are
    // ignored by ReadForm and the enabled handler.
    m_bRendering = true;
    const SchedulerForm& form = m_page.Form();
    m_enabled->SetValue(m_page.Enabled());
    m_period->SetSelection(static_cast<int>(form.period));
    m_startTime->SetValue(TimeOf(form.startHour, form.startMinute));
    m_startDate->SetDate(DateOf(form.beginYear, form.beginMonth, form.beginDay));
    m_every->SetValue(form.every);
    m_hasEnd->SetValue(form.hasEndDate);
    m_endDate->SetDate(DateOf(form.endYear, form.endMonth, form.endDay));
    m_repeat->SetValue(form.repeat);
    m_interval->SetValue(form.repeatValue);
    m_unit->SetSelection(static_cast<int>(form.unit));
    m_durationMode->SetValue(form.durationMode);
    // Both radio buttons are set, so exactly one is on whatever the form holds.
    m_untilMode->SetValue(!form.durationMode);
    m_until->SetValue(TimeOf(form.untilHour, form.untilMinute));
    m_hours->SetValue(form.durationHours);
    m_minutes->SetValue(form.durationMinutes);
    m_lastRun->SetLabel(wxString::FromUTF8(m_page.LastRunText()));
    m_nextRun->SetLabel(wxString::FromUTF8(m_page.NextRunText()));
    m_runAs->SetLabel(wxString::FromUTF8(m_page.RunAsText()));
    // ShowWriteLimit and EnableRepeat run after every field is set; EnableRepeat reads the
    // controls' new values.
    ShowWriteLimit();
    EnableRepeat();
    m_bRendering = false;
}

void CSchedulerPageView::ShowWriteLimit()
{
    // An empty text means the task can be written, so the icon and text are hidden.
    const bool limited = !m_page.WriteLimitText().empty();
    m_writeLimitIcon->Show(limited);
    m_writeLimit->Show(limited);
    // Resetting the cached width makes WrapWriteLimit wrap again even when the width and place are
    // unchanged.
    m_wrappedWidth = -1;  // the text may have changed
    WrapWriteLimit();
}

// Beside the first rows where that leaves the warning room enough, else above them; as wide as
// the page shows without scrolling (in the smallest window too), so the whole warning is in
// sight at the page's top. The page's width counts a vertical scroll bar whether it shows or
// not: the warning's place would otherwise change the bar and the bar the place.
void CSchedulerPageView::WrapWriteLimit()
{
    // A hidden warning has nothing to wrap; ShowWriteLimit calls this again whenever the text
    // changes.
    if (!m_writeLimit->IsShown())
        return;
    // A margin to spare: a label draws a little wider than its text.
    const int inside = GetSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) - FromDIP(3 * kMargin) -
                       m_writeLimitIcon->GetBestSize().x - FromDIP(kIconGap);
    const int besideRoom = inside - m_firstRowsWidth - FromDIP(2 * kMargin);
    const bool beside = besideRoom >= FromDIP(kNarrowestWarning);
    // Above the rows, the warning may take the whole inside width; in either place the width is
    // kept between 160 and 560 DIP.
    const int width = std::clamp(beside ? besideRoom : inside, FromDIP(kNarrowestWarning), FromDIP(kWarningWidth));
    // When neither the width nor the place changed, a resize redoes neither the wrap nor the
    // layout.
    if (width == m_wrappedWidth && beside == m_bBeside)
        return;
    // The row is moved before the text is wrapped and Layout runs, so Layout arranges it in its
    // new sizer.
    PlaceWriteLimit(beside);
    m_wrappedWidth = width;
    // The label takes the text with line breaks already inserted for the width.
    m_writeLimit->SetLabel(WrappedText(*m_writeLimit, wxString::FromUTF8(m_page.WriteLimitText()), width));
    Layout();
}

void CSchedulerPageView::PlaceWriteLimit(bool beside)
{
    // The row sits in one sizer at a time; moving it only on a change keeps it from being detached
    // from a sizer that does not hold it.
    if (beside == m_bBeside)
        return;
    wxSizer* outer = GetSizer();
    if (beside) {
        // Detach removes the row without destroying it, so it can be added to the other sizer.
        outer->Detach(m_writeLimitRow);
        m_top->Add(m_writeLimitRow, 0, wxLEFT, FromDIP(2 * kMargin));
    } else {
        m_top->Detach(m_writeLimitRow);
        // Index 0 puts the warning first in the outer column, above m_top.
        outer->Insert(0, m_writeLimitRow, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(kMargin));
    }
    m_bBeside = beside;
}

void CSchedulerPageView::EnableRepeat()
{
    const bool repeat = m_repeat->GetValue();
    const bool duration = m_durationMode->GetValue();
    // The end date follows its check box. The until time is enabled only for a repetition in until
    // mode, and the duration fields and their labels only for a repetition in duration mode.
    m_endDate->Enable(m_hasEnd->GetValue());
    m_repeat->UpdateGroupControls();  // the box's labels and fields; then the mode's own
    m_until->Enable(repeat && !duration);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_hours, m_hoursLabel, m_minutes, m_minutesLabel})
        control->Enable(repeat && duration);
}

void CSchedulerPageView::ReadForm()
{
    // Render's own SetValue calls must not be written back to the page.
    if (m_bRendering)
        return;
    // Starts from the page's form, so fields this view does not show keep their values; every
    // shown field is then overwritten.
    SchedulerForm form = m_page.Form();
    // GetSelection gives wxNOT_FOUND (-1) when nothing is chosen; max turns that into the first
    // entry, 0.
    form.period = static_cast<RunPeriod>(std::max(0, m_period->GetSelection()));
    const wxDateTime start = m_startTime->GetValue();
    form.startHour = start.GetHour();
    form.startMinute = start.GetMinute();
    const wxDateTime begin = m_startDate->GetDate();
    form.beginYear = begin.GetYear();
    // Converts wxDateTime's 0-based month back to the form's 1-based one, the inverse of DateOf.
    form.beginMonth = static_cast<int>(begin.GetMonth()) + 1;
    form.beginDay = begin.GetDay();
    form.every = m_every->GetValue();
    form.hasEndDate = m_hasEnd->GetValue();
    const wxDateTime end = m_endDate->GetDate();
    form.endYear = end.GetYear();
    form.endMonth = static_cast<int>(end.GetMonth()) + 1;
    form.endDay = end.GetDay();
    form.repeat = m_repeat->GetValue();
    form.repeatValue = m_interval->GetValue();
    form.unit = static_cast<RepeatUnit>(std::max(0, m_unit->GetSelection()));
    form.durationMode = m_durationMode->GetValue();
    const wxDateTime until = m_until->GetValue();
    form.untilHour = until.GetHour();
    form.untilMinute = until.GetMinute();
    form.durationHours = m_hours->GetValue();
    form.durationMinutes = m_minutes->GetValue();
    m_page.SetForm(form);
    EnableRepeat();
}

void CSchedulerPageView::AskRunAs()
{
    // The dialog starts with the configured task user, and its answer (nullopt on Cancel) goes to
    // the page as it is. Render then shows the new run-as text and run times.
    m_page.RunAs(AskRunAsUser(this, m_page.Config().TaskUser));
    Render();
}

}  // namespace console
