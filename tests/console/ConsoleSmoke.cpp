// The console under a real (virtual) X display. Builds the frame on a fixture data folder (two
// accounts, two SMTP servers, spool files), visits every page and the two dialogs, saves a PNG
// of each into the folder given, and checks what a user would see: each page shown by its
// name, the receive toolbar only on Receiving, no tasks pane on the forum page, one task per
// account, the configuration not modified by looking. Other modes check the screen-size warning.
//   ConsoleSmoke pages <png folder>     (any screen of at least 800 x 600)
//   ConsoleSmoke small-screen           (a 640 x 480 screen: the warning, "No" ends with 1)
//   ConsoleSmoke enough-screen          (an 800 x 600 screen: no warning)
//   ConsoleSmoke first-start <png folder> (no configuration: the set-up wizard, driven to Finish)
// Exit code 0 when every check held; each failed check is printed.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ConsoleFakes.h"
#include "SmokeSupport.h"
#include "app/DataFolder.h"
#include "console/model/ScreenSize.h"
#include "console/ui/CDelayMessageBoxDialog.h"
#include "console/ui/CDlgRegexTester.h"
#include "console/ui/CGroupCheck.h"
#include "console/ui/CMainFrame.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/CViewSettingsDB.h"
#include "console/ui/CViewSettingsSmtp.h"
#include "console/ui/ConsoleStart.h"
#include "platform/StringTable.h"
#include "support/FileText.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

using consoletest::Check;
using consoletest::Screenshot;
using consoletest::Settle;

// Two accounts, two SMTP servers and a spooled mail each, as saved configuration files.
void MakeFixture(CSorvane10App& app)
{
    for (const char* name : {"sales", "support"}) {
        CAccounts* account = app.m_config.AddAccount(name).Value();
        fs::create_directories(account->datadir);
        testsupport::WriteFileText(fs::path(account->datadir) / "4711.mail", "Subject: fixture\r\n\r\nbody\r\n");
    }
    app.m_config.m_smtpServers.emplace_back("relay", "127.0.0.1", 25, "postmaster@example.org", 0, "", "", 0, 1, 1, 1,
                                            0, 1, 1);
    app.m_config.m_smtpServers.emplace_back("backup", "127.0.0.2", 587, "postmaster@example.org", 0, "", "", 0, 1, 1, 1,
                                            0, 1, 0);
    app.m_config.m_nAccounts = static_cast<int>(app.m_config.m_accounts.size());
    app.m_config.m_bLoaded = 1;
    app.m_bNoConfiguration = 0;
    app.m_config.m_bModified = 0;
}

std::string PageName(int command)
{
    const int id = command >= kReceiveCommandBase ? kReceiveCaptions[static_cast<size_t>(command - kReceiveCommandBase)]
                                                  : kPages[static_cast<size_t>(command - kViewCommandBase)].captionId;
    return platform::LoadString(id);
}

void VisitPages(CMainFrame& frame, const fs::path& out)
{
    for (const NavigationGroup& group : kNavigationGroups)
        for (int command : group.commands) {
            if (command == 0)
                break;
            frame.SelectView(command);
            const std::string name = PageName(command);
            Check(frame.CaptionText().utf8_string() == name, "caption of " + name);
            // Receiving shows its current sub-view, the header fields at first.
            const std::string page = command == ID_VIEW_RECEIVING ? PageName(ID_RECEIVE_HEADER_FIELDS) : name;
            Check(frame.ShownWindow()->GetName().utf8_string() == page, "page shown for " + name);
            Check(frame.ReceiveToolbarShown() == (command == ID_VIEW_RECEIVING), "receive toolbar on " + name);
            Check(frame.TasksPaneShown() == (command != ID_VIEW_SUPPORT_FORUM), "tasks pane on " + name);
            Screenshot(&frame, out / ("page-" + std::to_string(command) + ".png"));
        }
    for (int command = ID_RECEIVE_HEADER_FIELDS; command <= ID_RECEIVE_RSS; ++command) {
        frame.SelectView(ID_VIEW_RECEIVING);
        frame.SelectReceiveView(command);
        Check(frame.ShownWindow()->GetName().utf8_string() == PageName(command), "receive page " + PageName(command));
        Screenshot(&frame, out / ("receive-" + std::to_string(command) + ".png"));
    }
    // Leaving the Receiving area and coming back shows the sub-view chosen last.
    frame.SelectView(ID_VIEW_ACCOUNTS);
    frame.SelectView(ID_VIEW_RECEIVING);
    Check(frame.ShownWindow()->GetName().utf8_string() == PageName(ID_RECEIVE_RSS), "receiving remembers RSS");
}

// The SMTP page lists the fixture's servers and shows the default one; the database page shows
// its rows and the test button.
void VisitSmtpAndDatabasePages(CMainFrame& frame, const fs::path& out)
{
    frame.SelectView(ID_VIEW_SMTP);
    Settle();
    auto* smtp = dynamic_cast<CViewSettingsSmtp*>(frame.ShownWindow());
    Check(smtp != nullptr, "SMTP servers page built");
    if (smtp != nullptr) {
        Check(smtp->List().GetCount() == 2 && smtp->List().GetSelItem() == 0, "SMTP list shows both, default selected");
        wxPropertyGrid& grid = *smtp->Grid().GetGrid();
        const wxPGProperty* name = grid.GetPropertyByName(CSmtpServersPage::kDescription);
        Check(name != nullptr && name->GetValueAsString() == "relay", "SMTP grid shows the default server");
        // The fixture's servers log in with "None": no user or password to type.
        const wxPGProperty* user = grid.GetPropertyByName(CSmtpServersPage::kUser);
        const wxPGProperty* password = grid.GetPropertyByName(CSmtpServersPage::kPassword);
        Check(user != nullptr && password != nullptr && !user->IsEnabled() && !password->IsEnabled(),
              "SMTP user and password off for None");
        Screenshot(&frame, out / "smtp-servers.png");
    }
    frame.SelectView(ID_VIEW_DATABASE);
    Settle();
    auto* database = dynamic_cast<CViewSettingsDB*>(frame.ShownWindow());
    Check(database != nullptr, "database page built");
    if (database != nullptr) {
        Check(database->TestButton().GetLabel() == "Connection Test", "database test button");
        const wxPGProperty* type = database->Grid().GetGrid()->GetPropertyByName(CDatabasePage::kType);
        Check(type != nullptr && type->GetValueAsString() == "Access", "database type row shows the stored type");
        Screenshot(&frame, out / "database.png");
    }
}

void VisitTasksPane(CMainFrame& frame, const fs::path& out)
{
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST + 1);
    Check(frame.Model().ReportShown(), "account task shows the mails");
    Check(frame.Model().ReportAccount() != nullptr && frame.Model().ReportAccount()->m_strName == "support",
          "account task shows the second account");
    frame.SetTasksPaneStatus("Archiving finished", true, 0);
    const auto texts = frame.TasksPane().MessageTexts();
    Check(texts.size() == 2 && texts[0] == "Archiving finished" && texts[1] == "View log file...",
          "status text with its log link");
    Check(frame.TasksPane().GetSearchText().empty(), "search box without text");
    frame.ShowProgress(true);
    Screenshot(&frame, out / "mails-with-status.png");
    frame.ShowProgress(false);
}

void VisitDialogs(CSorvane10App& app, const fs::path& out)
{
    CDlgRegexTester tester(nullptr, [&app](int level, int kind, std::string_view text) {
        app.m_logging.WriteOldLogEntry(level, kind, text);
    });
    tester.SetTexts("a.c", "abc");
    tester.Match();
    Check(tester.Result() == "Success", "regex tester a.c / abc");
    tester.Show();
    Screenshot(&tester, out / "regex-tester.png");
    tester.SetTexts("a.c", "abcd");
    tester.Match();
    Check(tester.Result() == "Fail", "regex tester a.c / abcd");
    tester.Hide();

    {
        CDelayMessageBoxDialog box(nullptr, platform::LoadString(150), platform::LoadString(168));
        Check(box.GetTitle().utf8_string() == platform::LoadString(168) + " 5", "self-closing box starts at 5");
        box.Show();
        Screenshot(&box, out / "self-closing-box.png");
        box.Hide();
    }
    CDelayMessageBoxDialog modal(nullptr, platform::LoadString(150), platform::LoadString(168));
    modal.ShowModal();  // returns only when it closed itself
    Check(modal.Ticks() == 5, "self-closing box closes after five ticks");
    Check(modal.GetTitle().utf8_string() == platform::LoadString(168) + " 0", "self-closing box ends at 0");
}

// The group check box enables what its box covers, also a control that only partly overlaps
// it, and never disables the box or itself.
void VisitGroupCheck(const fs::path& out)
{
    wxFrame window(nullptr, wxID_ANY, "group check", wxDefaultPosition, wxSize(400, 240));
    auto* panel = new wxPanel(&window);
    auto* box = new wxStaticBox(panel, wxID_ANY, "Archive", wxPoint(10, 10), wxSize(240, 120));
    auto* inside = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(30, 50), wxSize(100, -1));
    auto* partly = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(200, 90), wxSize(120, -1));
    auto* outside = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(30, 170), wxSize(100, -1));
    auto* check = new CGroupCheck(panel, "Archive mails");
    check->Move(20, 10);
    check->SetValue(false);
    check->SetGroupbox(box);
    Check(!inside->IsEnabled() && !partly->IsEnabled() && outside->IsEnabled(), "unchecked group disables its box");
    Check(box->IsEnabled() && check->IsEnabled(), "box and check box stay enabled");
    check->SetValue(true);
    check->UpdateGroupControls();
    Check(inside->IsEnabled() && partly->IsEnabled(), "checked group enables its box");
    auto* label = new CColorStatic(panel, "Error");
    label->Move(260, 20);
    label->SetTextColor(*wxRED);
    Check(label->GetForegroundColour() == *wxRED, "coloured label");
    window.Show();
    Screenshot(&window, out / "group-check.png");
}

int Pages(const fs::path& out)
{
    fs::create_directories(out);
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    MakeFixture(app);
    testsupport::TempDir etc;
    platform::RegistryStore registry(etc.Path() / "registry.ini");
    (void)registry.CreateKey(kProgramRegistryKey);
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    const ConsoleStartResult started = StartConsole(app, {prompt, launcher, [](const std::string&, const std::string&) {
                                                              return std::optional<std::string>();
                                                          }, registry});
    Check(started.frame != nullptr, "the frame opens");
    if (started.frame == nullptr)
        return 1;
    CMainFrame& frame = *started.frame;
    Settle();
    Check(frame.GetTitle().utf8_string() == "Telmora Sorvane " + app.m_strTitle, "window title");
    Check(frame.GetClientSize().x >= frame.FromDIP(800), "frame at least 800 wide");
    VisitPages(frame, out);
    VisitSmtpAndDatabasePages(frame, out);
    VisitTasksPane(frame, out);
    VisitDialogs(app, out);
    VisitGroupCheck(out);
    Check(app.m_config.m_bModified == 0, "looking changed nothing");
    Check(prompt.asked.empty(), "no question on a large screen with a configuration");

    Check(frame.SaveSettings(), "save");
    Check(fs::exists(app.m_strDataFolder + "TelmoraSorvane.xml"), "save wrote the main file");
    Check(ReadDataFolderFromRegistry(registry) == app.m_strDataFolder, "save wrote the data folder value");
    frame.Close(true);
    Settle();
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

wxTextCtrl* WizardField(wxWindow& wizard, const char* name)
{
    return dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(name, &wizard));
}

void SetWizardFields(wxWindow& wizard, std::initializer_list<std::pair<const char*, const char*>> values)
{
    for (const auto& [name, value] : values)
        WizardField(wizard, name)->SetValue(value);  // sends the text event a typed text would
}

// The button's click as wx delivers it. XXX: under Xvfb a simulated click reaches the wizard's
// Next button only once; later ones are lost, so the walk presses it through its event.
void Press(wxWindow& button)
{
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(click);
    Settle();
}

// Walks the wizard of a first start page by page: each page's checks gate Next or Finish.
void DriveWizard(const fs::path& out)
{
    wxWizard* wizard = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if ((wizard = dynamic_cast<wxWizard*>(window)) != nullptr)
            break;
    Check(wizard != nullptr, "a first start shows the set-up wizard");
    if (wizard == nullptr)
        return;
    Settle();
    wxWindow& forward = *wizard->FindWindow(wxID_FORWARD);
    Check(forward.IsEnabled(), "welcome page: Next");
    Screenshot(wizard, out / "wizard-welcome.png");
    Press(forward);
    SetWizardFields(*wizard, {{"smtpserver", "smtp.example.com"}, {"port", "70000"}});
    Check(!forward.IsEnabled(), "port 70000 keeps Next disabled");
    SetWizardFields(*wizard, {{"port", "587"}});
    Check(forward.IsEnabled(), "port 587 enables Next");
    Press(forward);
    Check(!forward.IsEnabled(), "the preset postmaster@ keeps Next disabled");
    SetWizardFields(*wizard, {{"postmaster", "pm@example.com"}});
    Check(forward.IsEnabled(), "a postmaster address enables Next");
    Press(forward);
    wxWindow& test = *wxWindow::FindWindowByName("connectiontest", wizard);
    Check(!forward.IsEnabled() && !test.IsEnabled(), "an empty account disables Finish and the test");
    SetWizardFields(*wizard, {{"name", "sales"}, {"destination", "sales@example.com"}, {"server", "mail.example.com"},
                              {"user", "sales"}, {"password", "pw"}});
    Check(forward.IsEnabled() && test.IsEnabled(), "a complete account enables Finish and the test");
    Screenshot(wizard, out / "wizard-account.png");
    Press(forward);
}

int FirstStart(const fs::path& out)
{
    fs::create_directories(out);
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    app.m_config.m_bModified = 0;
    consoletest::ScriptedPrompt prompt;  // No to the import offer and to saving at closing
    consoletest::RecordingLauncher launcher;
    testsupport::TempDir etc;
    wxTheApp->CallAfter([&out] { DriveWizard(out); });
    const ConsoleStartResult started =
        StartConsole(app, {prompt, launcher, [](const std::string&, const std::string&) {
                               return std::optional<std::string>();
                           }, platform::RegistryStore(etc.Path() / "registry.ini")});
    Check(started.frame != nullptr, "the frame opens after the wizard");
    const CAccounts* account = app.m_config.FindAccountByName("sales");
    Check(account != nullptr && account->dest == "sales@example.com" && account->m_POPHOST == "mail.example.com",
          "the wizard's account is in the configuration");
    Check(!app.m_config.m_smtpServers.empty() && app.m_config.m_smtpServers.back().Host == "smtp.example.com" &&
              app.m_config.m_smtpServers.back().Port == 587 &&
              app.m_config.m_smtpServers.back().Postmaster == "pm@example.com",
          "the wizard's SMTP server is in the configuration");
    Check(app.m_config.m_bModified == 1, "the finished wizard marks the configuration modified");
    if (started.frame != nullptr)
        started.frame->Close(true);
    Settle();
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

int ScreenCheck(bool expectWarning)
{
    consoletest::ConsoleApp fixture;
    MakeFixture(fixture.app);
    consoletest::ScriptedPrompt prompt;  // answers No
    consoletest::RecordingLauncher launcher;
    testsupport::TempDir etc;
    const ConsoleStartResult started =
        StartConsole(fixture.app, {prompt, launcher, [](const std::string&, const std::string&) {
                                       return std::optional<std::string>();
                                   }, platform::RegistryStore(etc.Path() / "registry.ini")});
    const bool warned = prompt.asked.size() == 1 && prompt.asked[0] == kScreenSizeWarning;
    if (expectWarning) {
        Check(warned, "screen-size warning asked");
        Check(started.frame == nullptr && started.code == ExitCode::StartFailure, "No ends the start with exit code 1");
    } else {
        Check(prompt.asked.empty(), "no screen-size warning");
        Check(started.frame != nullptr, "the frame opens");
        if (started.frame != nullptr)
            started.frame->Close(true);
        Settle();
    }
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !StartWx()) {
        std::fprintf(stderr, "usage: ConsoleSmoke pages <folder> | small-screen | enough-screen | first-start <folder> (needs a display)\n");
        return 2;
    }
    wxInitAllImageHandlers();
    // A failed wx assertion would open a dialog nobody answers: count it as a failed check.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        Check(false, wxString::Format("wx assertion %s at %s:%d in %s: %s", cond, file, line, func, msg).utf8_string());
    });
    int code = 2;
    if (std::strcmp(argv[1], "pages") == 0 && argc == 3)
        code = Pages(argv[2]);
    else if (std::strcmp(argv[1], "small-screen") == 0)
        code = ScreenCheck(true);
    else if (std::strcmp(argv[1], "enough-screen") == 0)
        code = ScreenCheck(false);
    else if (std::strcmp(argv[1], "first-start") == 0 && argc == 3)
        code = FirstStart(argv[2]);
    StopWx();
    return code;
}
