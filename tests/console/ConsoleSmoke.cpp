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
#include <functional>
#include <memory>
#include <string>

#include "ConsoleFakes.h"
#include "SmokeSupport.h"
#include "app/DataFolder.h"
#include "console/model/MemberImportTrees.h"
#include "console/model/ScreenSize.h"
#include "console/ui/CDelayMessageBoxDialog.h"
#include "console/ui/CDlgMembersImport.h"
#include "console/ui/CDlgMultiMembersImport.h"
#include "console/ui/CDlgRegexTester.h"
#include "console/ui/CGroupCheck.h"
#include "console/ui/CMainFrame.h"
#include "console/ui/ConsoleStart.h"
#include "console/ui/MemberImages.h"
#include "console/ui/WxMemberPicker.h"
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

void VisitMemberDialogs(const fs::path& out);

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
    VisitTasksPane(frame, out);
    VisitDialogs(app, out);
    VisitGroupCheck(out);
    VisitMemberDialogs(out);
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

// The open modal dialog of type D, once it is shown.
template <typename D>
D* ShownDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<D*>(window); dialog != nullptr && dialog->IsModal())
            return dialog;
    return nullptr;
}

// Runs `steps` inside the modal loop of the next dialog of type D the code under test opens.
template <typename D>
void WhenShown(std::function<void(D&)> steps)
{
    wxTheApp->CallAfter([steps = std::move(steps)] {
        Settle();
        D* dialog = ShownDialog<D>();
        Check(dialog != nullptr, "the member dialog is shown modally");
        if (dialog != nullptr)
            steps(*dialog);
    });
}

// Ends a modal dialog through its button. wx ends a modal loop only from that loop itself, so
// this is the last thing a step does: no nested loop may run after it.
void PressClosing(wxDialog& dialog, int buttonId)
{
    wxWindow& button = *dialog.FindWindow(buttonId);
    wxCommandEvent click(wxEVT_BUTTON, buttonId);
    click.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(click);
}

// A real click on a dialog's closing button, as the last thing of a step; the dialog's own loop
// handles it. Should the click get lost under Xvfb, the button is pressed a few seconds later
// (a failed check) so the loop still ends. Done() once the dialog has returned.
struct ClosingClick {
    ClosingClick()
    {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (dialog == nullptr || !dialog->IsModal())
                return;
            Check(false, "a real click on the dialog's button closes it");
            PressClosing(*dialog, button);
        });
    }
    void Click(wxDialog& target, int buttonId)
    {
        dialog = &target;
        button = buttonId;
        wxWindow& window = *target.FindWindow(buttonId);
        wxUIActionSimulator simulator;
        simulator.MouseMove(window.ClientToScreen(wxPoint(window.GetSize().x / 2, window.GetSize().y / 2)));
        Settle(100);
        simulator.MouseClick();
        timer.StartOnce(3000);
    }
    void Done()
    {
        timer.Stop();
        dialog = nullptr;
    }
    wxTimer timer;
    wxDialog* dialog = nullptr;
    int button = 0;
};

// Where a tree item's check box is, in client coordinates: left of its image and text.
wxPoint CheckBoxPoint(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    wxRect text;
    tree.GetBoundingRect(item, text, true);
    const int y = text.y + text.height / 2;
    for (int x = 0; x < text.x; ++x) {
        int flags = 0;
        if (tree.HitTest(wxPoint(x, y), flags) == item && (flags & wxTREE_HITTEST_ONITEMSTATEICON) != 0)
            return wxPoint(x + tree.FromDIP(4), y);
    }
    Check(false, "the item has a check box");
    return wxPoint(0, y);
}

// The member dialogs on one single account and the domain account Office with the members a
// and b: images by role and nothing selected at first; the single pick answers the clicked
// entry's text, "" without a selection and nothing on Cancel; in the multiple pick "Select all"
// checks everything and then clears it, checking Office and a answers them in that order, and a
// checked entry scrolled out of view still counts.
void VisitMemberDialogs(const fs::path& out)
{
    consoletest::ConsoleApp fixture;
    CMasterConfig& config = fixture.app.m_config;
    config.AddAccount("sales").Value()->dest = "sales@example.com";
    CAccounts* office = config.AddAccount("Office").Value();
    office->m_bDomainAccount = 1;
    office->m_members.push_back(std::make_unique<DomainMember>("a", "a"));
    office->m_members.push_back(std::make_unique<DomainMember>("b", "b"));
    config.m_nAccounts = static_cast<int>(config.m_accounts.size());
    config.m_bModified = 0;
    consoletest::ScriptedPrompt prompt;
    WxMemberPicker picker(nullptr, fixture.app, prompt);

    ClosingClick closing;
    WhenShown<CDlgMembersImport>([&out, &closing](CDlgMembersImport& dialog) {
        CMemberTreeCtrl& tree = dialog.Tree();
        Check(dialog.GetTitle() == "Account Members Import", "member dialog caption");
        Check(tree.EntryOf(tree.GetSelection()) == nullptr, "single pick: no entry selected at first");
        const wxTreeItemId sales = tree.FindItem("sales@example.com");
        const wxTreeItemId group = tree.FindItem("Office");
        Check(sales.IsOk() && group.IsOk() && tree.GetChildrenCount(group) == 2, "accounts tree with Office's members");
        Check(tree.GetItemImage(sales) == PersonImage && tree.GetItemImage(group) == TwoPersonsImage &&
                  tree.GetItemImage(tree.FindItem("a")) == PersonImage,
              "person and two-persons images");
        wxRect text;
        tree.GetBoundingRect(sales, text, true);
        consoletest::ClickAt(tree, wxPoint(text.x + text.width / 2, text.y + text.height / 2));
        Check(tree.GetSelection() == sales, "a click selects the entry");
        tree.Expand(group);
        Screenshot(&dialog, out / "member-single-pick.png");
        closing.Click(dialog, wxID_OK);
    });
    const auto picked = picker.PickOne();
    closing.Done();
    Check(picked == std::optional<std::string>("sales@example.com"), "single pick answers the selected entry");

    WhenShown<CDlgMembersImport>([](CDlgMembersImport& dialog) { PressClosing(dialog, wxID_OK); });
    Check(picker.PickOne() == std::optional<std::string>(""), "single pick without selection answers an empty text");
    WhenShown<CDlgMembersImport>([](CDlgMembersImport& dialog) { PressClosing(dialog, wxID_CANCEL); });
    Check(!picker.PickOne().has_value(), "single pick cancelled answers nothing");

    WhenShown<CDlgMultiMembersImport>([&out, &closing](CDlgMultiMembersImport& dialog) {
        CMemberTreeCtrl& tree = dialog.Tree();
        Check(dialog.SelectAllButton().GetLabel() == "Select all" && dialog.SelectAllButton().IsShown(),
              "multiple pick shows Select all");
        consoletest::ClickCentre(dialog.SelectAllButton());
        Check(dialog.Model().CheckedTexts() == std::vector<std::string>{"sales@example.com", "Office", "a", "b"},
              "Select all checks every entry and member");
        Check(tree.GetItemState(tree.FindItem("b")) == CheckedImage, "a checked member shows its check box checked");
        consoletest::ClickCentre(dialog.SelectAllButton());
        Check(dialog.Model().CheckedTexts().empty(), "Select all again clears every entry");
        const wxTreeItemId group = tree.FindItem("Office");
        tree.Expand(group);
        Settle();
        consoletest::ClickAt(tree, CheckBoxPoint(tree, group));
        Check(tree.GetItemState(group) == CheckedImage, "a click on Office's check box checks it");
        const wxTreeItemId a = tree.FindItem("a");
        consoletest::ClickAt(tree, CheckBoxPoint(tree, a));
        Check(tree.GetItemState(a) == CheckedImage, "a click on a's check box checks it");
        if (tree.GetItemState(a) != CheckedImage)
            tree.Toggle(a);
        Screenshot(&dialog, out / "member-multiple-pick.png");
        closing.Click(dialog, wxID_OK);
    });
    const auto many = picker.PickMany(PickAccounts);
    closing.Done();
    Check(many == std::optional<std::vector<std::string>>(std::vector<std::string>{"Office", "a"}),
          "multiple pick answers Office and a in this order");

    WhenShown<CDlgMultiMembersImport>([](CDlgMultiMembersImport& dialog) {
        Check(dialog.Tree().GetCount() == 0, "an unknown mode shows an empty tree");
        consoletest::ClickCentre(dialog.SelectAllButton());  // nothing to check
        PressClosing(dialog, wxID_OK);
    });
    Check(picker.PickMany(7) == std::optional<std::vector<std::string>>(std::vector<std::string>{}),
          "an empty tree answers an empty list");
    WhenShown<CDlgMultiMembersImport>([](CDlgMultiMembersImport& dialog) { PressClosing(dialog, wxID_CANCEL); });
    Check(!picker.PickMany(PickAccounts).has_value(), "multiple pick cancelled answers nothing");

    // A checked entry scrolled out of view is still answered.
    std::vector<std::string> addresses;
    for (int i = 0; i < 60; ++i)
        addresses.push_back("user" + std::to_string(i) + "@example.com");
    CDlgMultiMembersImport scrolled(nullptr, CMemberTreeModel::FromAddresses(addresses));
    scrolled.Show();
    Settle();
    const wxTreeItemId first = scrolled.Tree().FindItem(addresses.front());
    scrolled.Tree().Toggle(first);
    scrolled.Tree().ScrollTo(scrolled.Tree().FindItem(addresses.back()));
    Settle();
    Check(!scrolled.Tree().IsVisible(first), "the first entry is scrolled out of view");
    Check(scrolled.TransferDataFromWindow() && scrolled.Result() == std::vector<std::string>{addresses.front()},
          "a checked entry above the visible part is answered");
    scrolled.Hide();

    Check(prompt.shown.empty(), "the member dialogs show no message");
    Check(config.m_bModified == 0, "the member dialogs change no configuration");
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
