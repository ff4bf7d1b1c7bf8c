// CRunAsDialog: asks for the user the scheduled task runs as: the question above, the user's
// name in a labelled text box below it, OK and Cancel. The scheduler page's "Run as ..." and
// the first start's task step ask with it. Main (UI) thread only.
#pragma once

#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace console {

class CRunAsDialog : public wxDialog {
public:
    CRunAsDialog(wxWindow* parent, const std::string& user);

    wxTextCtrl& User() { return *m_user; }

private:
    wxTextCtrl* m_user = nullptr;
};

// The name typed and confirmed with OK; nothing after Cancel.
std::optional<std::string> AskRunAsUser(wxWindow* parent, const std::string& user);

}  // namespace console
