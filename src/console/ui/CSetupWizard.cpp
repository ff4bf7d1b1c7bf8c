/*
 * Builds the four-page first-start wizard over a CSetupWizardModel and keeps that model current
 * while the user types. The constructor creates the pages in order with AddPage, which chains each
 * page to the one before it. It fills them with AddField and AddChoice rows. Text and choice
 * events from any control reach the wizard's handlers, where ReadFields copies every control into
 * the model and UpdateButtons enables Forward and the connection test from the model's checks.
 * Finish makes the model write into the configuration. RunSetupWizard then stores the results only
 * after the wizard has been destroyed.
 */
#include "console/ui/CSetupWizard.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include "config/CMasterConfig.h"
#include "console/ui/PageLayout.h"
#include "platform/StringTable.h"

namespace console {

namespace {

// Copies the texts into a wxArrayString in the given order, so a choice's item index is its
// position in the list.
wxArrayString Items(std::initializer_list<wxString> texts)
{
    wxArrayString items;
    for (const wxString& text : texts)
        items.Add(text);
    return items;
}
}  // namespace

// ReadFields ignores events until m_test exists, and m_test is created last in BuildAccountPage,
// so events raised while the controls are still being built never reach controls that do not exist
// yet.
CSetupWizard::CSetupWizard(wxWindow* parent, CSetupWizardModel& model, CMasterConfig& config, ConsoleBackend& backend,
                           Prompt& prompt)
    : wxWizard(parent, wxID_ANY, WxText(string_id::kWizardCaption)), m_model(model), m_config(config),
      m_backend(backend), m_prompt(prompt)
{
    // The welcome page has no previous page, so it heads the chain and is the page Run starts
    // from.
    m_welcome = AddPage(nullptr, string_id::kWizardWelcome);
    m_smtpPage = AddPage(m_welcome, string_id::kWizardSmtpIntro);
    auto* smtpGrid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 4)));
    m_smtpServer = AddField(m_smtpPage, smtpGrid, string_id::kWizardSmtpServer, "smtpserver", m_model.m_strSmtpServer);
    m_port = AddField(m_smtpPage, smtpGrid, string_id::kWizardPort, "port", m_model.m_strPort);
    // With the digits filter, the port field refuses any character typed that is not a digit.
    m_port->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    m_smtpPage->GetSizer()->Add(smtpGrid, 0, wxALIGN_CENTER | wxTOP, FromDIP(16));
    m_postmasterPage = AddPage(m_smtpPage, string_id::kWizardPostmasterIntro);
    auto* postmasterGrid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 4)));
    m_postmaster = AddField(m_postmasterPage, postmasterGrid, string_id::kWizardPostmaster, "postmaster",
                            m_model.m_strPostmaster);
    m_postmasterPage->GetSizer()->Add(postmasterGrid, 0, wxALIGN_CENTER | wxTOP, FromDIP(16));
    m_accountPage = AddPage(m_postmasterPage, string_id::kWizardAccountIntro);
    BuildAccountPage(m_accountPage);
    // Every page goes into the page area: a sizer whose windows are all hidden takes no room, so
    // with the first page alone the area collapsed once it was left and the buttons were laid
    // over the next page.
    for (wxWizardPageSimple* page : {m_welcome, m_smtpPage, m_postmasterPage, m_accountPage})
        GetPageAreaSizer()->Add(page);
    // The server's and the postmaster's labels are as large as the headings above them.
    for (wxWizardPageSimple* page : {m_smtpPage, m_postmasterPage})
        for (wxWindow* child : page->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                label->SetFont(LargeLabelFont(*label));
    // wxEVT_TEXT is a command event, so it rises from a field on any page to the wizard and this
    // one handler serves every text field; Skip lets other handlers see it too.
    Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        ReadFields();
        event.Skip();
    });
    Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        ReadFields();
        event.Skip();
    });
    // The wizard sets its own buttons while it changes pages; ours follow once it is done.
    Bind(wxEVT_WIZARD_PAGE_CHANGED, [this](wxWizardEvent& event) {
        // Deferred with CallAfter because the wizard sets its buttons for the new page after this
        // event; an immediate call would be overwritten.
        CallAfter([this] { UpdateButtons(); });
        event.Skip();
    });
    Bind(wxEVT_WIZARD_FINISHED, [this](wxWizardEvent& event) {
        // Lets the model write its values into the configuration before RunWizard returns true.
        m_model.Finish(m_config);
        event.Skip();
    });
}

// Each page gets a vertical sizer whose first item is the centred intro text; callers append their
// grids to that sizer, and chaining sets the Back and Next links between the pages.
wxWizardPageSimple* CSetupWizard::AddPage(wxWizardPageSimple* previous, int introId)
{
    auto* page = new wxWizardPageSimple(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* intro =
        new wxStaticText(page, wxID_ANY, WxText(introId), wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    intro->SetFont(LargeLabelFont(*intro));
    // Narrower than the page area the wizard gives its pages: a label that gets less than its
    // width is wrapped again by GTK, onto a line it has no height for (the German SMTP sentence
    // lost its last word).
    intro->Wrap(FromDIP(420));
    sizer->Add(intro, 0, wxEXPAND | wxALL, FromDIP(8));
    page->SetSizer(sizer);
    if (previous != nullptr)
        wxWizardPageSimple::Chain(previous, page);
    return page;
}

// Adds one row (caption, then field) to a two-column grid; the name lets tests find the field, and
// the optional out-parameter hands back the caption so its text can be changed later.
wxTextCtrl* CSetupWizard::AddField(wxWizardPageSimple* page, wxSizer* grid, int labelId, const char* name,
                                   const std::string& value, long style, wxStaticText** label)
{
    auto* caption = new wxStaticText(page, wxID_ANY, WxText(labelId));
    grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL);
    if (label != nullptr)
        *label = caption;
    auto* field = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(value), wxDefaultPosition, FromDIP(wxSize(200, -1)),
                                 style, wxDefaultValidator, name);
    grid->Add(field, 0, wxEXPAND);
    return field;
}

wxChoice* CSetupWizard::AddChoice(wxWizardPageSimple* page, wxSizer* grid, int labelId, const char* name,
                                  const wxArrayString& items)
{
    grid->Add(new wxStaticText(page, wxID_ANY, WxText(labelId)), 0, wxALIGN_CENTER_VERTICAL);
    auto* choice = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator, name);
    // Starting at index 0 means ReadFields casts a real index, not wxNOT_FOUND, before the user
    // picks anything.
    choice->SetSelection(0);
    grid->Add(choice, 0, wxEXPAND);
    return choice;
}

void CSetupWizard::BuildAccountPage(wxWizardPageSimple* page)
{
    page->GetSizer()->Add(new wxStaticText(page, wxID_ANY, WxText(string_id::kAccountInformation)), 0,
                          wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    auto* grid = new wxFlexGridSizer(2, FromDIP(wxSize(8, 4)));
    m_name = AddField(page, grid, string_id::kWizardName, "name", m_model.m_account.name);
    // The item order must follow WizardAccountType, because ReadFields casts the selected index
    // straight to that enum.
    m_type = AddChoice(page, grid, string_id::kWizardType, "type",
                       Items({WxText(string_id::kSingleAccount), WxText(string_id::kDomainAccount)}));
    // The caption depends on the model's current account type; it is kept in m_destinationLabel so
    // ReadFields can relabel it when the type changes.
    m_destination = AddField(page, grid, m_model.DestinationLabelId(), "destination", m_model.m_account.destination, 0,
                             &m_destinationLabel);
    // The item order must follow WizardProtocol, since the selected index is cast to it.
    m_protocol =
        AddChoice(page, grid, string_id::kWizardProtocol, "protocol", Items({"POP3", "IMAP", "SPOP3", "SIMAP"}));
    m_server = AddField(page, grid, string_id::kWizardServer, "server", m_model.m_account.server);
    m_user = AddField(page, grid, string_id::kWizardUser, "user", m_model.m_account.user);
    m_password =
        AddField(page, grid, string_id::kWizardPassword, "password", m_model.m_account.password, wxTE_PASSWORD);
    page->GetSizer()->Add(grid, 0, wxALL, FromDIP(8));
    m_test = new wxButton(page, wxID_ANY, WxText(string_id::kWizardConnectionTest), wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "connectiontest");
    page->GetSizer()->Add(m_test, 0, wxALIGN_RIGHT | wxRIGHT, FromDIP(8));
    m_test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunConnectionTest(); });
}

bool CSetupWizard::Run()
{
    // Starts at the welcome page; RunWizard answers true only when the user ends with Finish.
    return RunWizard(m_welcome);
}

void CSetupWizard::ReadFields()
{
    // Set only at the end of construction, so it also marks that every field pointer below is
    // valid.
    if (m_test == nullptr)
        return;  // still building
    m_model.m_strSmtpServer = m_smtpServer->GetValue().utf8_string();
    m_model.m_strPort = m_port->GetValue().utf8_string();
    m_model.m_strPostmaster = m_postmaster->GetValue().utf8_string();
    WizardAccount& account = m_model.m_account;
    account.name = m_name->GetValue().utf8_string();
    account.destination = m_destination->GetValue().utf8_string();
    account.server = m_server->GetValue().utf8_string();
    account.user = m_user->GetValue().utf8_string();
    account.password = m_password->GetValue().utf8_string();
    // Both casts rely on the choices' item order matching the enums.
    account.type = static_cast<WizardAccountType>(m_type->GetSelection());
    account.protocol = static_cast<WizardProtocol>(m_protocol->GetSelection());
    // Relabels after every edit, because a change of type changes which caption the model picks.
    m_destinationLabel->SetLabel(WxText(m_model.DestinationLabelId()));
    UpdateButtons();
}

void CSetupWizard::UpdateButtons()
{
    // The welcome page, and any page not named below, always allows Next.
    int buttons = WizNext;
    const wxWizardPage* page = GetCurrentPage();
    if (page == m_smtpPage)
        buttons = m_model.SmtpHostButtons();
    else if (page == m_postmasterPage)
        buttons = m_model.PostmasterButtons();
    else if (page == m_accountPage)
        buttons = m_model.AccountButtons();
    // Only the Forward button, which serves as both Next and Finish, is changed; it is enabled
    // when the model allows either.
    if (wxWindow* forward = FindWindow(wxID_FORWARD))
        forward->Enable((buttons & (WizNext | WizFinish)) != 0);
    // Null until the account page has been built.
    if (m_test != nullptr)
        m_test->Enable(m_model.AccountValid());
}

void CSetupWizard::RunConnectionTest()
{
    // The test runs synchronously on the UI thread, so the busy cursor shows for its whole length.
    wxBusyCursor wait;
    // Uses the endpoint of the chosen protocol and the configuration's poptimeout, taken as
    // seconds.
    const WizardTestResult result = m_model.TestConnection(ProtocolEndpoint(m_model.m_account.protocol),
                                                           std::chrono::seconds(m_config.poptimeout), m_backend);
    // A result with no text is shown with the generic error string.
    m_prompt.Show(result.text.empty() ? platform::LoadString(string_id::kError) : result.text, result.icon);
}

bool RunSetupWizard(wxWindow* parent, CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt)
{
    // The model lives outside the wizard's scope so its results survive the wizard's destruction.
    CSetupWizardModel model;
    bool finished = false;
    {
        // The inner scope destroys the wizard before the results are stored, so any error prompt
        // appears after the wizard has closed.
        CSetupWizard wizard(parent, model, config, backend, prompt);
        finished = wizard.Run();
    }
    if (!finished)
        return false;
    // A failed store shows its error and answers false, as a cancelled wizard does.
    if (auto stored = model.StoreResults(config); !stored) {
        prompt.Show(stored.Error().text, PromptIcon::Error);
        return false;
    }
    return true;
}

}  // namespace console
