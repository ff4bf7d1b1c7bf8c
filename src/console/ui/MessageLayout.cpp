/*
 * Builds a message window's body in one pass: the icon and the wrapped text side by side, stacked
 * over the dialog's standard buttons, then fitted so the window takes the size they need.
 */
#include "console/ui/MessageLayout.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace console {

void LayOutMessage(wxDialog& dialog, const wxArtID& icon, const wxString& text, long buttons)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)), 0, wxALL,
             dialog.FromDIP(10));
    auto* message = new wxStaticText(&dialog, wxID_ANY, text);
    // The wrap width is in DIPs, so a long text stays about 420 pixels wide at 96 DPI instead of
    // widening the window.
    message->Wrap(dialog.FromDIP(420));
    row->Add(message, 1, wxALL | wxALIGN_CENTER_VERTICAL, dialog.FromDIP(10));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(dialog.CreateButtonSizer(buttons), 0, wxALL | wxALIGN_RIGHT, dialog.FromDIP(8));
    dialog.SetSizerAndFit(column);
}

}  // namespace console
