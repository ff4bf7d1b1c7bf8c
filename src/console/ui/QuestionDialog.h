// A question answered by Yes or No only. Escape and a close request (the title bar's button, the
// window manager's close key) leave it open: a question such as whether to save before the
// console closes must not take either answer from a key that meant neither. The window has no
// close button, as the question boxes of the desktop the console was first written for have
// none. ShowModal returns wxID_YES or wxID_NO. Main (UI) thread only.
#pragma once

#include <string>

#include <wx/artprov.h>
#include <wx/dialog.h>

namespace console {

class QuestionDialog : public wxDialog {
public:
    QuestionDialog(wxWindow* parent, const std::string& text, const wxString& caption, const wxArtID& icon);
};

}  // namespace console
