#include "console/ui/CDelayMessageBoxDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace console {

CDelayMessageBoxDialog::CDelayMessageBoxDialog(wxWindow* parent, const std::string& text, const std::string& captionPrefix)
    : wxDialog(parent, wxID_ANY, ""), m_countdown(captionPrefix), m_timer(this)
{
    SetTitle(wxString::FromUTF8(m_countdown.Caption()));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxALL, FromDIP(10));
    row->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text)), 1, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(10));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, FromDIP(8));
    SetSizerAndFit(column);
    CentreOnScreen();
    Bind(wxEVT_TIMER, &CDelayMessageBoxDialog::OnTimer, this);
    m_timer.Start(1000);
}

void CDelayMessageBoxDialog::OnTimer(wxTimerEvent& /*event*/)
{
    ++m_ticks;
    const bool close = m_countdown.Tick();
    SetTitle(wxString::FromUTF8(m_countdown.Caption()));
    if (m_countdown.SecondsLeft() == 0)
        m_timer.Stop();
    if (!close)
        return;
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

}  // namespace console
