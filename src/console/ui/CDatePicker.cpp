/*
 * Keeps a wxComboCtrl's text rewritten from m_date in kDateFieldFormat, and its drop-down is a
 * calendar that reads and writes that same date through the field. The calendar and typed text
 * both end in ChooseDate, which is the only place that sends wxEVT_DATE_CHANGED; SetDate changes
 * the date silently.
 */
#include "console/ui/CDatePicker.h"

#include <wx/calctrl.h>
#include <wx/dateevt.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "console/model/DateTexts.h"

namespace console {

// The drop-down part of the field: a month calendar on the field's date.
class CDatePickerCalendar : public wxCalendarCtrl, public wxComboPopup {
public:
    explicit CDatePickerCalendar(CDatePicker& field) : m_field(field) {}

    bool Create(wxWindow* parent) override
    {
        if (!wxCalendarCtrl::Create(parent, wxID_ANY, m_field.GetDate(), wxDefaultPosition, wxDefaultSize,
                                    wxCAL_SEQUENTIAL_MONTH_SELECTION | wxCAL_SHOW_HOLIDAYS | wxBORDER_SIMPLE))
            return false;
        // Every selection change in the calendar becomes the field's date at once; a double click
        // only closes the drop-down.
        Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent& event) { m_field.ChooseDate(event.GetDate()); });
        Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent&) { Dismiss(); });
        return true;
    }
    wxWindow* GetControl() override { return this; }
    // The field writes its text itself; the calendar follows the field's date.
    void SetStringValue(const wxString&) override {}
    wxString GetStringValue() const override { return m_field.GetDate().Format(kDateFieldFormat); }
    // Each time the calendar opens it is set to the field's date, so a typed date shows there.
    void OnPopup() override { SetDate(m_field.GetDate()); }
    wxSize GetAdjustedSize(int minWidth, int /*prefHeight*/, int /*maxHeight*/) override
    {
        const wxSize best = GetBestSize();
        // The drop-down is at least as wide as the field, and never narrower than the calendar
        // needs.
        return {std::max(minWidth, best.x), best.y};
    }

private:
    CDatePicker& m_field;
};

CDatePicker::CDatePicker(wxWindow* parent, const wxString& name)
    : wxComboCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, wxDefaultValidator, name),
      m_date(wxDateTime::Today())
{
    m_calendar = new CDatePickerCalendar(*this);
    SetPopupControl(m_calendar);
    ShowDate();
    // Wide enough for the date and the drop-down button (about as wide as the field is high).
    const int dateWidth = GetTextCtrl() != nullptr
                              ? GetTextCtrl()->GetSizeFromTextSize(GetTextExtent("00.00.0000").x).x
                              : GetTextExtent("00.00.0000").x;
    SetMinSize(wxSize(dateWidth + GetBestSize().y, -1));
    if (wxTextCtrl* text = GetTextCtrl()) {
        text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            ReadTypedText();
            event.Skip();
        });
        text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ReadTypedText(); });
    }
}

void CDatePicker::SetDate(const wxDateTime& date)
{
    // The time part is dropped, so m_date is always the start of its day.
    m_date = date.IsValid() ? date.GetDateOnly() : wxDateTime::Today();
    ShowDate();
}

void CDatePicker::ChooseDate(const wxDateTime& date)
{
    // Picking the day already held, or an invalid date, changes nothing and sends no event.
    if (!date.IsValid() || date.IsSameDate(m_date))
        return;
    SetDate(date);
    wxDateEvent changed(this, m_date, wxEVT_DATE_CHANGED);
    ProcessWindowEvent(changed);
}

void CDatePicker::ShowDate()
{
    // ChangeValue sets the text without raising a text event.
    ChangeValue(m_date.Format(kDateFieldFormat));
}

void CDatePicker::ReadTypedText()
{
    wxDateTime typed;
    wxString::const_iterator end;
    const wxString text = GetValue();
    // The whole text must parse: a valid date followed by extra characters is refused.
    if (typed.ParseFormat(text, kDateFieldFormat, &end) && end == text.end())
        ChooseDate(typed);
    // Runs in either case, so afterwards the text is always the formatted m_date.
    ShowDate();
}

}  // namespace console
