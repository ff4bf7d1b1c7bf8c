// The layout of a page whose main part (its settings grid) has a side column (its buttons, or
// its lists with their buttons): the side column stands at the main part's right where the
// page is wide enough for it beside the main part at the main part's best width (a grid's
// captions whole beside the start of its values), else below the main part. So no button lies
// beyond the page's right edge, and the main part takes the room the side column leaves.
// Main (UI) thread only.
#pragma once

#include <wx/sizer.h>
#include <wx/window.h>

namespace console {

class CSideColumnSizer : public wxBoxSizer {
public:
    enum class Side {
        Buttons,  // below the main part they keep their width, at the right
        Lists,    // below the main part they take its width
    };

    // `page`: the window the sizer lays out, whose width decides; `border`: around the parts.
    CSideColumnSizer(wxWindow& page, int border);

    void SetMain(wxWindow* main);
    void SetMain(wxSizer* main);
    void SetSide(wxSizer* side, Side kind);

    wxSize CalcMin() override;
    // The least size with the side column beside the main part, however wide the page is.
    wxSize BesideMinSize();

private:
    void Arrange(int orientation);
    // What the main part would like beyond its least width.
    int MainWidthWanted() const;

    wxWindow& m_page;
    int m_border;
    wxSizerItem* m_main = nullptr;
    wxSizerItem* m_side = nullptr;
    Side m_sideKind = Side::Buttons;
};

}  // namespace console
