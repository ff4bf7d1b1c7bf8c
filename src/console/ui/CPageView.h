// CPageView: the window of one console page. It renders its page model and forwards the user's
// edits to it; the frame calls OnShown each time the page is shown (after the model's OnShow),
// so the window can show again what the model read, and OnHidden when another page takes its
// place. The window's name is the page's caption, which is how the frame and the tests know
// which page is shown. A page larger than its area scrolls in both directions. Main (UI) thread
// only.
#pragma once

#include <wx/scrolwin.h>

namespace console {

class CPageView : public wxScrolledWindow {
public:
    // Made at the page area's size: a page that lays itself out while still empty would give
    // its grids negative sizes, which GTK refuses. Content larger than the area scrolls (GTK's
    // fonts and spacing make some pages larger than the smallest window).
    CPageView(wxWindow* parent, const wxString& name);
    virtual void OnShown() {}
    virtual void OnHidden() {}

    // A scrolled window sizes its scrollable area only when its own size changes: content that
    // grew while the page kept its size (a list shown, a grid's longer values) would be laid
    // out beyond the area, cut off without a scroll bar. So every layout first takes the
    // content's size as the scrollable area, which lays the page out again.
    bool Layout() override;

    // The size of the page's content with its settings grids as wide as their captions and
    // longest values, its side column beside the grid: the page area the window opens with
    // where the screen has room.
    wxSize PreferredSize();

private:
    bool m_bFitting = false;
};

}  // namespace console
