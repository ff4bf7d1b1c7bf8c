/*
 * Shows an information box whose caption is refreshed from CDelayMessageBox2 on a one-second timer
 * until the countdown says to close.
 */
#include "console/ui/CDelayMessageBoxDialog.h"

#include "console/ui/MessageLayout.h"

namespace console {

CDelayMessageBoxDialog::CDelayMessageBoxDialog(wxWindow* parent, const std::string& text, const std::string& captionPrefix)
    : wxDialog(parent, wxID_ANY, ""), m_countdown(captionPrefix), m_timer(this)
{
    SetTitle(wxString::FromUTF8(m_countdown.Caption()));
    LayOutMessage(*this, wxART_INFORMATION, wxString::FromUTF8(text), wxOK);
    CentreOnScreen();
    Bind(wxEVT_TIMER, &CDelayMessageBoxDialog::OnTimer, this);
    m_timer.Start(1000);
}

void CDelayMessageBoxDialog::OnTimer(wxTimerEvent& /*event*/)
{
    ++m_ticks;
    // Tick decides when to close. The timer stops once no seconds are left, and a box that was not
    // shown modally is hidden instead of ended.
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
