// CSetupWizard: the four-page set-up wizard of a first start (welcome, SMTP server, postmaster,
// first account) over CSetupWizardModel. Every edit goes into the model at once; the model's
// checks enable Next or Finish (and the account page's "Connection Test" button). The
// connection test runs under the busy cursor and shows its outcome in a message box. The
// controls carry names ("smtpserver", "port", "postmaster", "name", "type", "destination",
// "protocol", "server", "user", "password", "connectiontest") so a test can find them.
// Main (UI) thread only.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "console/model/CSetupWizardModel.h"

class CMasterConfig;

namespace console {

class CSetupWizard : public wxWizard {
public:
    CSetupWizard(wxWindow* parent, CSetupWizardModel& model, CMasterConfig& config, ConsoleBackend& backend,
                 Prompt& prompt);

    // Runs the wizard modally; true when it ended with Finish (the model then holds the results).
    bool Run();
    void RunConnectionTest();

private:
    wxWizardPageSimple* AddPage(wxWizardPageSimple* previous, int introId);
    wxTextCtrl* AddField(wxWizardPageSimple* page, wxSizer* grid, int labelId, const char* name, const std::string& value,
                         long style = 0, wxStaticText** label = nullptr);
    wxChoice* AddChoice(wxWizardPageSimple* page, wxSizer* grid, int labelId, const char* name, const wxArrayString& items);
    void BuildAccountPage(wxWizardPageSimple* page);
    void ReadFields();
    void UpdateButtons();

    CSetupWizardModel& m_model;
    CMasterConfig& m_config;
    ConsoleBackend& m_backend;
    Prompt& m_prompt;
    wxWizardPageSimple* m_welcome = nullptr;
    wxWizardPageSimple* m_smtpPage = nullptr;
    wxWizardPageSimple* m_postmasterPage = nullptr;
    wxWizardPageSimple* m_accountPage = nullptr;
    wxTextCtrl* m_smtpServer = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxTextCtrl* m_postmaster = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxChoice* m_type = nullptr;
    wxStaticText* m_destinationLabel = nullptr;
    wxTextCtrl* m_destination = nullptr;
    wxChoice* m_protocol = nullptr;
    wxTextCtrl* m_server = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxButton* m_test = nullptr;
};

// The start-up's part: runs the wizard and, after Finish, stores its server and first account
// in the configuration (a refused account name is shown). Answers whether it was finished.
bool RunSetupWizard(wxWindow* parent, CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt);

}  // namespace console
