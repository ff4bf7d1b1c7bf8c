// CCredentialsDialog: asks for the user name and password that an update server or its proxy
// asked for (a 401 or 407 answer). OK gives them to the download, which sends the request
// again; Cancel gives nothing and the download fails. The password field hides what is typed.
// Main (UI) thread only.
#pragma once

#include <optional>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "update/CInternet.h"

namespace console {

class CCredentialsDialog : public wxDialog {
public:
    CCredentialsDialog(wxWindow* parent, const update::CredentialRequest& request);

    wxTextCtrl& User() { return *m_user; }
    wxTextCtrl& Password() { return *m_password; }
    net::HttpCredentials Credentials() const;

private:
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
};

// The update client's credential question, answered by the dialog (nothing when cancelled).
std::optional<net::HttpCredentials> AskCredentials(wxWindow* parent, const update::CredentialRequest& request);

}  // namespace console
