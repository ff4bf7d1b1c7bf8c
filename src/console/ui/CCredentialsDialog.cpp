/*
 * Asks the user for a user name and password when a server or a proxy demands them for a download.
 * The dialog's title and message say which of the two asks, naming the server and the object path;
 * AskCredentials shows it modally and reads the two fields only after OK.
 */
#include "console/ui/CCredentialsDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace console {

CCredentialsDialog::CCredentialsDialog(wxWindow* parent, const update::CredentialRequest& request)
    : wxDialog(parent, wxID_ANY, request.proxy ? "Proxy authentication" : "Server authentication")
{
    // The message reads "The proxy to <server>" or "The server <server>", followed by the object
    // path.
    const wxString asking = request.proxy ? wxString("The proxy to ") : wxString("The server ");
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(new wxStaticText(this, wxID_ANY,
                                asking + wxString::FromUTF8(request.server) +
                                    " asks for a user name and password to download " +
                                    wxString::FromUTF8(request.objectPath) + "."),
               0, wxALL, FromDIP(10));
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    grid->AddGrowableCol(1);
    m_user = new wxTextCtrl(this, wxID_ANY);
    m_password = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(new wxStaticText(this, wxID_ANY, "User name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_user, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_password, 1, wxEXPAND);
    outer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(outer);
    // Focus starts on the user name field so the user can type at once.
    m_user->SetFocus();
}

net::HttpCredentials CCredentialsDialog::Credentials() const
{
    // Both fields are converted to UTF-8 as typed; an empty field gives an empty string.
    return {m_user->GetValue().utf8_string(), m_password->GetValue().utf8_string()};
}

std::optional<net::HttpCredentials> AskCredentials(wxWindow* parent, const update::CredentialRequest& request)
{
    CCredentialsDialog dialog(parent, request);
    // Cancel, or closing the dialog any other way, gives no credentials rather than empty ones.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.Credentials();
}

}  // namespace console
