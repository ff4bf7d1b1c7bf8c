// The layout the console's own message windows share: the icon left of the text, the buttons
// below it on the right, the window as large as they need. Main (UI) thread only.
#pragma once

#include <wx/artprov.h>
#include <wx/dialog.h>

namespace console {

// Fills `dialog` with the icon, the text (wrapped as a message box wraps it) and the standard
// buttons of `buttons` (wxOK, wxYES_NO, ...).
void LayOutMessage(wxDialog& dialog, const wxArtID& icon, const wxString& text, long buttons);

}  // namespace console
