/*
 * Draws one button of the receiving bar: a native push-button frame, drawn pressed while checked
 * and current while the mouse is over it, with its label centred. A release inside the button runs
 * the stored callback. SetLook changes the label and padding, and the best size follows them.
 */
#include "console/ui/CSettingsReceiveBarButton.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>

namespace console {

namespace {

constexpr int kTextHeightExtra = 11;  // the button's height beyond its text's

}  // namespace

CSettingsReceiveBarButton::CSettingsReceiveBarButton(wxWindow* parent, const wxString& text,
                                                     std::function<void()> onClick)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_text(text), m_onClick(std::move(onClick))
{
    // With wxBG_STYLE_PAINT, OnPaint does all the erasing, clearing with the parent's colour,
    // which avoids a separate erase step.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetLabel(text);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) {
        m_hot = true;
        Refresh();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        m_hot = false;
        Refresh();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        // A release counts as a click only inside the button, so moving off before releasing
        // cancels it.
        if (GetClientRect().Contains(event.GetPosition()))
            m_onClick();
    });
}

void CSettingsReceiveBarButton::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    Refresh();
}

void CSettingsReceiveBarButton::SetLook(bool broken, int padding)
{
    wxString label = m_text;
    // Every space becomes a line break, one word per line; m_text stays whole for the next look.
    if (broken)
        label.Replace(" ", "\n");
    SetLabel(label);
    m_padding = padding;
    InvalidateBestSize();
    Refresh();
}

wxSize CSettingsReceiveBarButton::DoGetBestClientSize() const
{
    // Text width plus padding by text height plus 11 DIP: a 60×15 text with padding 24 gives 84×26
    // at 100% scaling.
    wxClientDC dc(const_cast<CSettingsReceiveBarButton*>(this));
    dc.SetFont(GetFont());
    const wxSize text = dc.GetMultiLineTextExtent(GetLabel());
    return wxSize(text.x + m_padding, text.y + FromDIP(kTextHeightExtra));
}

void CSettingsReceiveBarButton::OnPaint()
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxRect area = GetClientRect();
    int flags = 0;
    if (m_checked)
        flags |= wxCONTROL_PRESSED;
    if (m_hot)
        flags |= wxCONTROL_CURRENT;
    wxRendererNative::Get().DrawPushButton(this, dc, area, flags);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawLabel(GetLabel(), area, wxALIGN_CENTER);
}

}  // namespace console
