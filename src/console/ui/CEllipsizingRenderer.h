// The cell renderer of the console's property grids: a caption or value wider than its cell
// ends in "..." where the cell ends, instead of being clipped mid-letter without a sign that
// more follows; the whole value stays in the row's editor and the whole caption in the
// description area. Text that fits is drawn by wx's own renderer. Installed once, as the grids'
// default renderer, by Install. Main (UI) thread only.
#pragma once

#include <wx/propgrid/property.h>

namespace console {

class CEllipsizingRenderer : public wxPGDefaultRenderer {
public:
    // Makes this renderer the one of every property that uses the default renderer; call after
    // the first property grid exists. Further calls do nothing.
    static void Install();

    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property, int column, int item,
                int flags) const override;
};

}  // namespace console
