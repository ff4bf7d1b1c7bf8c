/*
 * Shows a fixed-size, borderless, always-on-top start-up window with a title and a one-line
 * status. Only the status line changes after construction, through SetSplashText.
 */
#include "console/ui/CSplashWnd.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace console {

CSplashWnd::CSplashWnd()
    : wxFrame(nullptr, wxID_ANY, "Sorvane 10 initializing ...", wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE)
{
    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(wxColour(0x2b, 0x4f, 0x81));
    auto* title = new wxStaticText(panel, wxID_ANY, "Telmora Sorvane 10");
    title->SetForegroundColour(*wxWHITE);
    title->SetFont(title->GetFont().Scaled(2.0f).Bold());
    m_status = new wxStaticText(panel, wxID_ANY, "Initializing ...", wxDefaultPosition, wxDefaultSize,
                                wxST_ELLIPSIZE_END | wxALIGN_CENTRE_HORIZONTAL);
    m_status->SetForegroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(title, 0, wxALIGN_CENTER | wxALL, FromDIP(16));
    sizer->AddStretchSpacer();
    sizer->Add(m_status, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(16));
    panel->SetSizer(sizer);
    // The client size is fixed before centring, so the window is centred at its final size.
    SetClientSize(FromDIP(wxSize(400, 220)));
    CentreOnScreen();
}

void CSplashWnd::SetSplashText(const std::string& text)
{
    const wxString value = wxString::FromUTF8(text);
    // An unchanged text returns early, without a repaint.
    if (m_status->GetLabel() == value)
        return;
    m_status->SetLabel(value);
    // Update paints the new text at once, even while the main thread is busy and handles no
    // events.
    if (IsShown())
        Update();
}

}  // namespace console
