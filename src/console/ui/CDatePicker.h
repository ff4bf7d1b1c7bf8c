// CDatePicker: a date field that shows and takes its date as "dd.MM.yyyy" in every language,
// with a calendar to pick from below it. wx's own date picker on GTK writes the date in the
// form of the system locale. A changed date is sent as wxEVT_DATE_CHANGED, as wx's picker
// sends it; a typed text that is no date shows the last date again. Main (UI) thread only.
#pragma once

#include <wx/combo.h>
#include <wx/datetime.h>

namespace console {

class CDatePickerCalendar;

class CDatePicker : public wxComboCtrl {
public:
    CDatePicker(wxWindow* parent, const wxString& name);

    // An invalid date shows today.
    void SetDate(const wxDateTime& date);
    wxDateTime GetDate() const { return m_date; }

    // The calendar chose `date`.
    void ChooseDate(const wxDateTime& date);

private:
    void ShowDate();
    // Takes over the typed text when it is a date; else shows the last date again.
    void ReadTypedText();

    CDatePickerCalendar* m_calendar = nullptr;
    wxDateTime m_date;
};

}  // namespace console
