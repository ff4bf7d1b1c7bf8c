// CPageView: the window of one console page. It renders its page model and forwards the user's
// edits to it; the frame calls OnShown each time the page is shown (after the model's OnShow),
// so the window can show again what the model read, and OnHidden when another page takes its
// place. The window's name is the page's caption, which is how the frame and the tests know
// which page is shown. A page larger than its area scrolls. Main (UI) thread only.
#pragma once

#include <wx/scrolwin.h>

namespace console {

class CPageView : public wxScrolledWindow {
public:
    // Made at the page area's size: a page that lays itself out while still empty would give
    // its grids negative sizes, which GTK refuses. Content larger than the area scrolls (GTK's
    // fonts and spacing make some pages larger than the smallest window).
    CPageView(wxWindow* parent, const wxString& name)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize())
    {
        SetName(name);
        SetScrollRate(FromDIP(8), FromDIP(8));
    }
    virtual void OnShown() {}
    virtual void OnHidden() {}
};

}  // namespace console
