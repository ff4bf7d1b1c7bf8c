#include "console/ui/QuestionDialog.h"

#include <wx/button.h>

#include "console/ui/MessageLayout.h"

namespace console {

QuestionDialog::QuestionDialog(wxWindow* parent, const std::string& text, const wxString& caption,
                               const wxArtID& icon)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION)
{
    LayOutMessage(*this, icon, wxString::FromUTF8(text), wxYES_NO);
    // wx maps Escape and a close request onto a Cancel button, or onto Yes where there is none.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
        else
            event.Skip();
    });
    for (const int answer : {wxID_YES, wxID_NO})
        Bind(wxEVT_BUTTON, [this, answer](wxCommandEvent&) { EndModal(answer); }, answer);
    Centre();
}

}  // namespace console
