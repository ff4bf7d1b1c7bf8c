/*
 * Builds a modal dialog with a wrapped question, a labelled text box prefilled with the given user
 * name, and OK and Cancel buttons. AskRunAsUser wraps it and returns the typed name only when the
 * dialog ends with OK.
 */
#include "console/ui/CRunAsDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "console/ui/WxText.h"
#include "platform/StringIds.h"

namespace console {

CRunAsDialog::CRunAsDialog(wxWindow* parent, const std::string& user)
    : wxDialog(parent, wxID_ANY, WxText(278), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "runas")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* question = new wxStaticText(this, wxID_ANY, WxText(277));
    // The question wraps at 400 DIP, so a long text makes the dialog taller rather than wider
    // before SetSizerAndFit sizes it.
    question->Wrap(FromDIP(400));
    sizer->Add(question, 0, wxALL, FromDIP(10));
    auto* field = new wxBoxSizer(wxHORIZONTAL);
    field->Add(new wxStaticText(this, wxID_ANY, WxText(string_id::kWizardUser)), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    m_user = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(user), wxDefaultPosition, FromDIP(wxSize(240, -1)), 0,
                            wxDefaultValidator, "user");
    field->Add(m_user, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(sizer);
    // Centre comes after SetSizerAndFit so that it centres the dialog's fitted size.
    m_user->SetFocus();
    Centre();
}

std::optional<std::string> AskRunAsUser(wxWindow* parent, const std::string& user)
{
    CRunAsDialog dialog(parent, user);
    // Any result but wxID_OK, Cancel included, gives nullopt, so the caller can tell a cancel from
    // an empty name.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.User().GetValue().utf8_string();
}

}  // namespace console
