// Small pieces the settings pages' windows are laid out with: a list box under its caption, and
// the large label font of headings and prominent labels. Main (UI) thread only.
#pragma once

#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/window.h>

namespace console {

// A column with the caption (string id) above the box; the box takes the height.
wxSizer* Captioned(wxWindow* parent, int captionId, wxWindow* box);

// The large label font for `window`: the desktop's GUI font at regular weight, as large as
// makes a line 18 pixels high at 96 DPI (scaled with the screen).
wxFont LargeLabelFont(const wxWindow& window);

}  // namespace console
