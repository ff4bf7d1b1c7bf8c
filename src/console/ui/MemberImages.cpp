#include "console/ui/MemberImages.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>

namespace console {

namespace {

// A head and shoulders in a square of `side` pixels whose left edge is at `left`; `width` is
// the figure's width.
void DrawPerson(wxDC& dc, int left, int width, int side, const wxColour& colour)
{
    dc.SetPen(wxPen(colour.ChangeLightness(60)));
    dc.SetBrush(wxBrush(colour));
    const int head = width / 2;
    dc.DrawEllipse(left + (width - head) / 2, side / 16, head, head);
    dc.DrawEllipticArc(left, side / 2, width, side, 0, 180);
}

// Drawn over the tree's background rather than through a mask, so the smoothed edges blend
// into it instead of showing the mask colour.
template <typename Paint>
wxBitmap DrawOver(const wxColour& background, int side, Paint paint)
{
    wxBitmap bitmap(side, side, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    paint(dc);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

wxBitmap DrawPersonImage(const wxColour& background, int side)
{
    return DrawOver(background, side, [side](wxDC& dc) { DrawPerson(dc, side / 8, side * 3 / 4, side, wxColour(70, 130, 200)); });
}

wxBitmap DrawTwoPersonsImage(const wxColour& background, int side)
{
    return DrawOver(background, side, [side](wxDC& dc) {
        DrawPerson(dc, side * 3 / 8, side * 5 / 8, side, wxColour(150, 170, 190));  // the one behind
        DrawPerson(dc, 0, side * 5 / 8, side, wxColour(70, 130, 200));
    });
}

wxBitmap DrawCheckImage(wxWindow& window, int side, bool checked)
{
    return DrawOver(window.GetBackgroundColour(), side, [&](wxDC& dc) {
        const int box = side * 13 / 16;
        const wxRect rect((side - box) / 2, (side - box) / 2, box, box);
        wxRendererNative::Get().DrawCheckBox(&window, dc, rect, checked ? int{wxCONTROL_CHECKED} : 0);
    });
}

}  // namespace console
