// Small pieces the settings pages' windows are laid out with: a list box under its caption.
// Main (UI) thread only.
#pragma once

#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/window.h>

namespace console {

// A column with the caption (string id) above the box; the box takes the height.
wxSizer* Captioned(wxWindow* parent, int captionId, wxWindow* box);

}  // namespace console
