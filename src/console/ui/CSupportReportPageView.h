// CSupportReportPageView: the window of the support report page: the support id (read-only),
// the sender address, the error time and the description as typed texts; where the crash
// reports are, which are never sent; the files the report will carry, and the selected one as
// it will be sent (passwords masked), or, while none is selected, the files left out and why;
// the Send button, disabled once a report was sent. Every typed text goes into the page model
// at once.
// Main (UI) thread only.
#pragma once

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "console/model/CSupportReportPage.h"
#include "console/ui/CPageView.h"
#include "console/ui/ConsolePages.h"

namespace console {

class CPageNotice;

class CSupportReportPageView : public CPageView {
public:
    CSupportReportPageView(wxWindow* parent, const wxString& name, CSupportReportPage& page,
                           const PageServices& services);

    bool Layout() override;
    void OnShown() override;
    // The Send button's action (also what a test presses).
    void Send();
    // Shows the report file at `index` as it will be sent.
    void ShowFile(int index);

    wxListBox& Files() { return *m_files; }
    wxTextCtrl& FileText() { return *m_fileText; }
    wxButton& SendButton() { return *m_send; }

private:
    wxTextCtrl* AddField(wxWindow* parent, wxSizer* sizer, int caption, const std::string& value, long style);
    void ShowFileList();

    CSupportReportPage& m_page;
    const PageServices& m_services;
    wxListBox* m_files = nullptr;
    wxTextCtrl* m_fileText = nullptr;
    CPageNotice* m_crashNote = nullptr;
    wxButton* m_send = nullptr;
};

}  // namespace console
