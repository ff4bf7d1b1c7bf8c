#pragma once

#include <functional>

#include <wx/control.h>

namespace console {

// One text button of the receive toolbar, drawn by us so that its padding is ours and not the
// theme's (a GTK button's padding alone takes a third of the bar at the smallest window size).
class CSettingsReceiveBarButton : public wxControl {
public:
    CSettingsReceiveBarButton(wxWindow* parent, const wxString& text, std::function<void()> onClick);

    void SetChecked(bool checked);
    // Shows the text on one line or broken at its spaces, with `padding` pixels left and right in all.
    void SetLook(bool broken, int padding);
    // The text as given, also while it is shown broken.
    const wxString& Text() const { return m_text; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint();

    wxString m_text;
    std::function<void()> m_onClick;
    bool m_checked = false;
    bool m_hot = false;
    int m_padding = 0;
};

}  // namespace console
