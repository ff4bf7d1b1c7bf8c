// The console under a real (virtual) X display. Builds the frame on a fixture data folder (two
// accounts, two SMTP servers, spool files), visits every page and the two dialogs, saves a PNG
// of each into the folder given, and checks what a user would see: each page shown by its
// name, the receive toolbar only on Receiving, no tasks pane on the forum page, one task per
// account, the configuration not modified by looking. Other modes check the screen-size warning.
//   ConsoleSmoke pages <png folder>     (any screen of at least 800 x 600)
//   ConsoleSmoke feeds <png folder>     (the RSS feeds page on links with passwords, under a
//                                 window manager: shown masked, opened and saved as stored)
//   ConsoleSmoke small-screen           (a 640 x 480 screen: the warning, "No" ends with 1)
//   ConsoleSmoke enough-screen          (an 800 x 600 screen: no warning)
//   ConsoleSmoke geometry <png folder> [<width>x<height>] (every page under a window manager on
//                                 the sample configuration, with the window as it opens or its
//                                 inside at that size in DIP: every control reachable, none
//                                 under the tasks pane, no text or grid value cut)
//   ConsoleSmoke scheduler-limits <png folder> [<width>x<height>] (as the user nobody, who may not
//                                 write the machine's unit folder: the scheduler page says so, a
//                                 save says that the task was not saved and keeps what was typed)
//   ConsoleSmoke mail-list              (a live mailbox: one session per showing, the rows' menu)
//   ConsoleSmoke first-start <png folder> (no configuration: the set-up wizard, driven to Finish)
//   ConsoleSmoke first-start-run <png folder> POP3|IMAP|SPOP3|SIMAP (the wizard given real servers; then
//                                 sorvane10's batch run on what the console saved)
//   ConsoleSmoke broken-config        (a main file that cannot be parsed: the message names its backup)
//   ConsoleSmoke no-opener            ("View log file..." where the desktop cannot open the file)
//   ConsoleSmoke closing              (the question on closing with a change: Yes or No only)
// Exit code 0 when every check held; each failed check is printed.
#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/dataview.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/persist/dataview.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timectrl.h>
#include <wx/wizard.h>
#include <wx/utils.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <typeinfo>
#include <memory>
#include <utility>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleApp.h"
#include "ConsoleFakes.h"
#include "SorvaneProcess.h"
#include "console/ui/WxText.h"
#include "SmokeSupport.h"
#include "config/DataFolder.h"
#include "console/backend/AppBackend.h"
#include "console/model/MemberImportTrees.h"
#include "console/model/ScreenSize.h"
#include "console/ui/CArchivingPageView.h"
#include "console/ui/CDatePicker.h"
#include "console/ui/ConsoleLanguage.h"
#include "console/ui/CDelayMessageBoxDialog.h"
#include "console/ui/CEllipsizingRenderer.h"
#include "console/ui/CDlgMembersImport.h"
#include "console/ui/CDlgMultiMembersImport.h"
#include "console/ui/CDlgRegexTester.h"
#include "console/ui/CGroupCheck.h"
#include "console/ui/CHomePageView.h"
#include "console/ui/CRSSFeedsPageView.h"
#include "console/ui/CRunAsDialog.h"
#include "console/ui/CDlgRoutingConditionValues.h"
#include "console/ui/CDlgRoutingConditions.h"
#include "console/ui/CCustGridWnd.h"
#include "console/ui/CLogPageView.h"
#include "console/ui/CPluginsPageView.h"
#include "console/ui/CSupportReportPageView.h"
#include "console/ui/CMainFrame.h"
#include "console/ui/CRoutingPageView.h"
#include "console/ui/CReportPageView.h"
#include "console/ui/CViewSettingsReceiveAttachmentsView.h"
#include "console/ui/CViewSettingsReceiveHeaderView.h"
#include "console/ui/CViewSettingsReceiveLimitsView.h"
#include "console/ui/CViewSettingsReceiveMailinglistsView.h"
#include "console/ui/CViewSettingsAccountsView.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/GridProperties.h"
#include "console/ui/CViewSettingsDB.h"
#include "console/ui/CViewSettingsSmtp.h"
#include "console/ui/ConsoleStart.h"
#include "console/ui/QuestionDialog.h"
#include "console/ui/WxServices.h"
#include "console/model/LogFileView.h"
#include "console/model/PageText.h"
#include "console/ui/MemberImages.h"
#include "console/ui/WxMemberPicker.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSink.h"
#include "peers/TestCertificateAuthority.h"
#include "peers/WindowManager.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "platform/SystemRoot.h"
#include "testsupport/FileText.h"
#include "testsupport/MailFixtures.h"
#include "update/UpdateSettings.h"
#include "testsupport/TempDir.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

using consoletest::Check;
using consoletest::Screenshot;
using consoletest::Settle;
using consoletest::WaitFor;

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
    app.m_config.SetDefaultPreparsedHeaders();  // a read configuration always lists the built-in headers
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

// True when a shown control inside `window` carries `label` (a list's caption, say).
bool ShownLabel(const wxString& label, wxWindow& window)
{
    const wxWindow* found = wxWindow::FindWindowByLabel(label, &window);
    return found != nullptr && found->IsShownOnScreen();
}

// A label, check box, button or link shows its whole text: the control is at least as large
// as its text asks.
void CheckTextWhole(wxWindow& control, const wxString& where)
{
    const bool labelled = dynamic_cast<wxStaticText*>(&control) != nullptr ||
                          dynamic_cast<wxAnyButton*>(&control) != nullptr ||
                          dynamic_cast<wxCheckBox*>(&control) != nullptr ||
                          dynamic_cast<wxRadioButton*>(&control) != nullptr ||
                          dynamic_cast<wxHyperlinkCtrl*>(&control) != nullptr;
    if (!labelled || control.GetLabel().empty())
        return;
    const wxSize best = control.GetBestSize();
    const wxSize size = control.GetSize();
    Check(size.x >= best.x && size.y >= best.y,
          wxString::Format("%s: the text of %s \"%s\" is cut: %d x %d of %d x %d", where,
                           control.GetClassInfo()->GetClassName(), control.GetLabel(), size.x, size.y, best.x, best.y)
              .utf8_string());
}

// Every column of a grid is as wide as its caption.
void CheckGridCaptions(wxGrid& grid, const wxString& where)
{
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
        int width = 0;
        int height = 0;
        const wxFont font = grid.GetLabelFont();
        grid.GetTextExtent(grid.GetColLabelValue(col), &width, &height, nullptr, nullptr, &font);
        Check(width <= grid.GetColSize(col),
              wxString::Format("%s: the grid column \"%s\" is %d wide, its caption %d", where,
                               grid.GetColLabelValue(col), grid.GetColSize(col), width)
                  .utf8_string());
    }
}

// Where `window` lies in the page scrolled to its start: the page's unscrolled coordinates.
wxRect UnscrolledRect(wxScrolledWindow& page, const wxWindow& window)
{
    return wxRect(page.CalcUnscrolledPosition(page.ScreenToClient(window.GetScreenPosition())), window.GetSize());
}

// The part of the page the user sees without scrolling, in the page's unscrolled coordinates:
// its client area inside the frame's, ending where the tasks pane begins.
wxRect VisiblePageArea(CMainFrame& frame, wxScrolledWindow& page)
{
    const wxPoint origin = page.ClientToScreen(wxPoint(0, 0));
    wxRect visible(origin, page.GetClientSize());
    visible.Intersect(wxRect(frame.ClientToScreen(wxPoint(0, 0)), frame.GetClientSize()));
    if (frame.TasksPaneShown())
        visible.SetRight(std::min(visible.GetRight(), frame.TasksPane().GetScreenPosition().x - 1));
    visible.Offset(-origin.x, -origin.y);
    return visible;
}

// How much of a caption or value must be in sight at least: its start, so the user knows the
// row and its setting.
constexpr int kTextStartShown = 60;  // DIP

// Every caption of a settings grid's rows lies left of the values, whole in a roomy window and
// at least its start in a small one, and the start of every value is in sight: inside the value
// column and inside the page's visible area.
void CheckRowCaptions(wxScrolledWindow& page, const wxRect& visible, bool roomy, wxPropertyGrid& grid,
                      const wxString& where)
{
    const wxRect rows = UnscrolledRect(page, grid);
    const int splitter = grid.GetSplitterPosition();
    const int valueColumnEnd = std::min(rows.x + grid.GetClientSize().x, visible.GetRight() + 1);
    const int valueInSight = valueColumnEnd - (rows.x + splitter);
    const int startShown = grid.FromDIP(kTextStartShown);
    for (auto row = grid.GetIterator(wxPG_ITERATE_VISIBLE); !row.AtEnd(); ++row) {
        const wxPGProperty* property = *row;
        if (property->IsCategory())
            continue;
        const int width = grid.GetTextExtent(property->GetLabel()).x;
        Check(grid.GetMarginWidth() + (roomy ? width : std::min(width, startShown)) <= splitter,
              wxString::Format("%s: the caption \"%s\" (%d wide) is cut at %d", where, property->GetLabel(), width,
                               splitter)
                  .utf8_string());
        const int value = grid.GetTextExtent(property->GetDisplayedString()).x;
        const int start = std::min(value, startShown);
        Check(start <= valueInSight,
              wxString::Format("%s: of the value of \"%s\" %d pixels are in sight, not its first %d", where,
                               property->GetLabel(), std::max(valueInSight, 0), start)
                  .utf8_string());
        // What the cells cut ends in "...".
        Check(dynamic_cast<const CEllipsizingRenderer*>(property->GetCellRenderer(1)) != nullptr,
              wxString::Format("%s: the row \"%s\" is drawn without ellipsis", where, property->GetLabel())
                  .utf8_string());
    }
}

// Every shown control inside `scrolled` lies inside its scrollable area and inside the panel
// it sits on, so the user can scroll to what the area does not show, and shows its whole text.
// Plain panels are looked into; controls are not.
void CheckScrollableArea(wxScrolledWindow& scrolled, const wxString& where)
{
    const std::function<void(wxWindow&, const wxRect&)> visit = [&](wxWindow& parent, const wxRect& area) {
        for (wxWindow* child : parent.GetChildren()) {
            if (!child->IsShown() || child->IsTopLevel())
                continue;
            const wxRect rect = UnscrolledRect(scrolled, *child);
            Check(area.Contains(rect),
                  wxString::Format("%s: control %s (%s) at %d,%d size %d x %d lies outside %d,%d %d x %d", where,
                                   child->GetName(), child->GetLabel(), rect.x, rect.y, rect.width, rect.height,
                                   area.x, area.y, area.width, area.height)
                      .utf8_string());
            CheckTextWhole(*child, where);
            if (auto* grid = dynamic_cast<wxGrid*>(child))
                CheckGridCaptions(*grid, where);
            if (typeid(*child) == typeid(wxPanel))
                visit(*child, area.Intersect(rect));
        }
    };
    visit(scrolled, wxRect(wxPoint(0, 0), scrolled.GetVirtualSize()));
}

// The window a 1024 x 768 screen gives the console, or a larger one, is at least this wide.
constexpr int kRoomyWindowWidth = 1000;  // DIP

// Every button of the page lies in sight: in a window of a 1024 x 768 screen or larger wholly
// inside the page's visible area, without scrolling; in a smaller one at least not beyond the
// area's right edge (a tall page may scroll down). Every settings grid shows its captions (in
// the smaller window at least their start) and the start of each value.
void CheckInSight(CMainFrame& frame, wxScrolledWindow& page)
{
    const wxRect visible = VisiblePageArea(frame, page);
    const bool roomy = frame.GetClientSize().x >= frame.FromDIP(kRoomyWindowWidth);
    const std::function<void(wxWindow&)> visit = [&](wxWindow& parent) {
        for (wxWindow* child : parent.GetChildren()) {
            if (!child->IsShown() || child->IsTopLevel())
                continue;
            if (auto* settings = dynamic_cast<CSettingsPropertyGridCtrl*>(child))
                CheckRowCaptions(page, visible, roomy, *settings->GetGrid(), page.GetName());
            if (dynamic_cast<wxAnyButton*>(child) != nullptr) {
                const wxRect rect = UnscrolledRect(page, *child);
                Check(roomy ? visible.Contains(rect) : rect.GetRight() <= visible.GetRight(),
                      wxString::Format("%s: the button \"%s\" at %d,%d size %d x %d lies outside the visible area "
                                       "%d,%d %d x %d",
                                       page.GetName(), child->GetLabel(), rect.x, rect.y, rect.width, rect.height,
                                       visible.x, visible.y, visible.width, visible.height)
                          .utf8_string());
            }
            visit(*child);
        }
    };
    visit(page);
}

// What a layout changes: the places of the window's controls, which of them are shown, its
// scrollable size and its grids' splitters.
std::vector<int> LayoutState(wxWindow& window)
{
    std::vector<int> state;
    const std::function<void(wxWindow&)> visit = [&](wxWindow& parent) {
        const wxRect rect = parent.GetRect();
        state.insert(state.end(), {rect.x, rect.y, rect.width, rect.height, parent.IsShown() ? 1 : 0});
        if (auto* grid = dynamic_cast<wxPropertyGrid*>(&parent))
            state.push_back(grid->GetSplitterPosition());
        for (wxWindow* child : parent.GetChildren())
            if (!child->IsTopLevel())
                visit(*child);
    };
    visit(window);
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(&window))
        state.insert(state.end(), {scrolled->GetVirtualSize().x, scrolled->GetVirtualSize().y});
    return state;
}

// Until the window's layout holds still from one settled turn of the event loop to the next:
// the grids place their columns in calls that a layout queues.
void WaitForLayout(wxWindow& window)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::vector<int> before;
    for (;;) {
        Settle();
        std::vector<int> now = LayoutState(window);
        if (now == before)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            Check(false, window.GetName().utf8_string() + ": the layout holds still, within a minute");
            return;
        }
        before = std::move(now);
    }
}

// The page shown scrolls, and every control of it can be reached and shows its whole text; the
// page's visible area ends where the tasks pane begins; its buttons and grid values are in sight.
void CheckControlsReachable(CMainFrame& frame)
{
    WaitForLayout(*frame.ShownWindow());
    auto* page = dynamic_cast<wxScrolledWindow*>(frame.ShownWindow());
    Check(page != nullptr, "the page shown scrolls");
    if (page == nullptr)
        return;
    CheckScrollableArea(*page, page->GetName());
    CheckInSight(frame, *page);
    if (frame.TasksPaneShown()) {
        const wxRect pane = frame.TasksPane().GetScreenRect();
        const wxRect area = page->GetScreenRect();
        Check(!area.Intersects(pane), wxString::Format("%s: the page area (%d..%d) runs under the tasks pane (from %d)",
                                                       page->GetName(), area.GetLeft(), area.GetRight(), pane.GetLeft())
                                          .utf8_string());
        for (wxWindow* child : page->GetChildren())
            if (child->IsShown() && !child->IsTopLevel())
                Check(!child->GetScreenRect().Intersect(area).Intersects(pane),
                      wxString::Format("%s: %s (%s) lies under the tasks pane", page->GetName(), child->GetName(),
                                       child->GetLabel())
                          .utf8_string());
    }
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
            CheckControlsReachable(frame);
            Screenshot(&frame, out / ("page-" + std::to_string(command) + ".png"));
        }
    for (int command = ID_RECEIVE_HEADER_FIELDS; command <= ID_RECEIVE_RSS; ++command) {
        frame.SelectView(ID_VIEW_RECEIVING);
        frame.SelectReceiveView(command);
        Check(frame.ShownWindow()->GetName().utf8_string() == PageName(command), "receive page " + PageName(command));
        CheckControlsReachable(frame);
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

// The task pages and the first start's task dialog write the scheduled task: keep it in a
// temporary system root (cron), never on the machine running the test.
void UseTemporarySystemRoot()
{
    static testsupport::TempDir root;
    fs::create_directories(root.Path() / "etc/cron.d");
    ::setenv("SORVANE_ROOT", root.Path().c_str(), 1);
}

// The first start's task step: the run-as question gets the current user, the task's
// properties dialog is photographed and closed with OK.
void DriveTaskDialogs(const fs::path& out)
{
    static wxTimer timer;
    timer.Bind(wxEVT_TIMER, [out](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog == nullptr || !dialog->IsModal())
                continue;
            if (auto* ask = dynamic_cast<CRunAsDialog*>(dialog); ask != nullptr) {
                Check(wxWindow::FindWindowByLabel(WxText(string_id::kWizardUser), ask) != nullptr,
                      "the run-as user's box has its label");
                ask->User().SetValue(wxString::FromUTF8(::getpwuid(::geteuid())->pw_name));
                ask->EndModal(wxID_OK);
            } else if (dialog->GetName() == "taskproperties") {
                Check(wxWindow::FindWindowByName(WxText(183), dialog) != nullptr,
                      "the task dialog shows the scheduler's controls");
                Screenshot(dialog, out / "task-properties.png");
                dialog->EndModal(wxID_OK);
                timer.Stop();
            }
        }
    });
    timer.Start(200);
}

// The RSS feeds page after New, as the list's editor ends with the text "News": the page adds
// the feed, the list shows it. Null when the page is not the feeds page's own window.
CRSSFeedsPageView* AddFeedNews(CMainFrame& frame)
{
    frame.SelectView(ID_VIEW_RECEIVING);
    frame.SelectReceiveView(ID_RECEIVE_RSS);
    auto* rss = dynamic_cast<CRSSFeedsPageView*>(frame.ShownWindow());
    Check(rss != nullptr, "the RSS feeds page is its own window");
    if (rss != nullptr) {
        rss->List().Model().UserAdded("News");
        rss->List().SelectItem(rss->List().Model().Selected());
    }
    return rss;
}

// The RSS feeds page through its list box: New shows the new feed's four rows, Delete (after
// Yes) empties the grid. The home page shows the fixture's account counts.
void VisitStatusPages(CMainFrame& frame, consoletest::ScriptedPrompt& prompt, const fs::path& out)
{
    frame.SelectView(ID_VIEW_HOME);
    auto* home = dynamic_cast<CHomePageView*>(frame.ShownWindow());
    Check(home != nullptr, "the home page is its own window");
    Check(wxWindow::FindWindowByLabel("2", home) != nullptr, "home shows the two accounts");
    // The values in one column: they begin where the first one begins.
    std::vector<int> valueLefts;
    for (const wxWindow* child : home->GetChildren())
        if (child->GetName() == "value")
            valueLefts.push_back(child->GetPosition().x);
    Check(valueLefts.size() > 1 && std::all_of(valueLefts.begin(), valueLefts.end(),
                                                [&](int left) { return left == valueLefts.front(); }),
          "the home page's values stand in one column");
    CRSSFeedsPageView* rss = AddFeedNews(frame);
    if (rss == nullptr)
        return;
    Check(ShownLabel(WxText(2662), *rss), "the feeds list under its caption");
    CheckControlsReachable(frame);  // the new feed's captions whole
    wxPGProperty* description = rss->Grid().GetGrid()->GetPropertyByName(kFeedDescription);
    Check(description != nullptr && description->GetValueAsString() == "News", "a new feed shows its description");
    Check(rss->Grid().GetGrid()->GetPropertyByName(kFeedRefreshRate) != nullptr &&
              rss->Grid().GetGrid()->GetPropertyByName(kFeedRefreshRate)->GetValueAsString().utf8_string() ==
                  platform::LoadString(478),
          "a new feed shows every hour");
    Screenshot(&frame, out / "rss-new-feed.png");
    prompt.answers.push_back(true);
    Check(rss->List().Model().UserDelete(prompt), "the feed is deleted after Yes");
    Check(rss->Grid().GetGrid()->GetPropertyByName(kFeedDescription) == nullptr, "deleting the feed empties the grid");
}

// Feeds whose links carry passwords, in the login (percent-encoded as README asks) and in the
// query, and how every shown text gives them.
struct PasswordFeed {
    const char* description;
    const char* link;
    const char* shown;
};
const PasswordFeed kPasswordFeeds[] = {
    {"Members", "http://rssuser:Pa%40ss%3Aw0rd%2F1@feeds.example.test/rss", "http://rssuser:***@feeds.example.test/rss"},
    {"Updates", "https://feeds.example.test/news?user=x&password=Q7w&lang=en",
     "https://feeds.example.test/news?user=x&password=***&lang=en"},
};
// A new link typed into the first feed's editor.
const PasswordFeed kTypedFeedLink{"Members", "https://reader:N3wPass@members.example.test/feed",
                                  "https://reader:***@members.example.test/feed"};

void AddPasswordFeeds(CMasterConfig& config)
{
    for (const PasswordFeed& f : kPasswordFeeds) {
        kvRSSFramework::CFeedSource feed;
        feed.Description = f.description;
        feed.Link = f.link;
        feed.Destination = "news@example.org";
        feed.RefreshRate = kvRSSFramework::RefreshHourly;
        config.m_feeds.push_back(feed);
    }
}

// The feeds page showing feed `index`, with its link row selected so that its editor is open.
// Null when the page or the row is missing.
wxPGProperty* OpenFeedLink(CMainFrame& frame, int index)
{
    frame.SelectView(ID_VIEW_RECEIVING);
    frame.SelectReceiveView(ID_RECEIVE_RSS);
    auto* rss = dynamic_cast<CRSSFeedsPageView*>(frame.ShownWindow());
    Check(rss != nullptr, "the RSS feeds page is its own window");
    if (rss == nullptr)
        return nullptr;
    rss->List().Model().UserSelect(index);  // as a click on the entry: the page shows the feed
    rss->List().SelectItem(index);
    Settle();
    wxPGProperty* link = rss->Grid().GetGrid()->GetPropertyByName(kFeedLink);
    Check(link != nullptr, "a feed shows its link row");
    if (link != nullptr)
        rss->Grid().GetGrid()->SelectProperty(link, true);
    Settle();
    return link;
}

// Fault guarded: the feeds page showed each link's password in the clear, where every other
// place shows a link masked. The grid shows it masked; the editor opened on the row holds the
// link as stored; left without typing, the feed keeps it and nothing is marked modified.
void VisitPasswordFeeds(CMainFrame& frame, CMasterConfig& config, const fs::path& out)
{
    for (int index = 0; index < static_cast<int>(std::size(kPasswordFeeds)); ++index) {
        const PasswordFeed& feed = kPasswordFeeds[index];
        wxPGProperty* link = OpenFeedLink(frame, index);
        if (link == nullptr)
            return;
        wxPropertyGrid& grid = *link->GetGrid();
        const auto* editor = wxDynamicCast(grid.GetEditorControl(), wxTextCtrl);
        Check(editor != nullptr && editor->GetValue().utf8_string() == feed.link,
              std::string("the opened link row of ") + feed.description + " holds the link as stored");
        Screenshot(&frame, out / ("rss-feed-" + std::to_string(index) + "-link-opened.png"));
        grid.SelectProperty(grid.GetPropertyByName(kFeedDescription), true);
        Settle();
        Check(link->GetDisplayedString().utf8_string() == feed.shown,
              std::string("the grid shows the link of ") + feed.description + " masked: " +
                  link->GetDisplayedString().utf8_string());
        Screenshot(&frame, out / ("rss-feed-" + std::to_string(index) + "-link.png"));
    }
    Check(config.m_bModified == 0, "opening and leaving the link rows changes nothing");
}

// A new link typed into the first feed's link row and taken with Return: the editor keeps it as
// typed, the grid shows it masked (the save below stores it as typed).
void TypeFeedLink(CMainFrame& frame, CMasterConfig& config, const fs::path& out)
{
    wxPGProperty* link = OpenFeedLink(frame, 0);
    auto* editor = link != nullptr ? wxDynamicCast(link->GetGrid()->GetEditorControl(), wxTextCtrl) : nullptr;
    Check(editor != nullptr, "the first feed's link row has its editor");
    if (editor == nullptr)
        return;
    // Escape undoes what was typed: the editor holds the stored link again, not the one shown.
    editor->SetFocus();
    editor->SetValue("https://typo");
    Check(consoletest::PressKey(WXK_ESCAPE, [editor] { return editor->GetValue() != "https://typo"; }),
          "Escape undoes the typing");
    Check(editor->GetValue().utf8_string() == kPasswordFeeds[0].link,
          "after Escape the editor holds the stored link, has " + editor->GetValue().utf8_string());
    config.m_bModified = 0;
    editor->SetFocus();
    Settle();
    editor->SetValue(wxString::FromUTF8(kTypedFeedLink.link));
    Check(consoletest::PressKey(WXK_RETURN, [&config] { return config.m_bModified == 1; }),
          "Return hands the typed link to the page");
    Check(editor->GetValue().utf8_string() == kTypedFeedLink.link,
          "the editor keeps the typed link, has " + editor->GetValue().utf8_string());
    link->GetGrid()->RefreshEditor();  // as wx does when a value is set while the editor is open
    Check(editor->GetValue().utf8_string() == kTypedFeedLink.link,
          "the refreshed editor holds the link as stored, has " + editor->GetValue().utf8_string());
    Check(link->GetDisplayedString().utf8_string() == kTypedFeedLink.shown, "the grid shows the typed link masked");
    Screenshot(&frame, out / "rss-feed-link-typed.png");
}

// The description the second feed gets typed into its grid.
const char* const kTypedFeedDescription = "Vendor news";

// The text of entry `index` of the RSS feeds page's list; empty when the page is not shown.
std::string ListedFeed(CMainFrame& frame, int index)
{
    auto* rss = dynamic_cast<CRSSFeedsPageView*>(frame.ShownWindow());
    return rss != nullptr ? rss->List().GetItemText(index) : std::string();
}

// Fault guarded: a description typed into the grid and saved still showed the old one in the
// list beside it. The list names the feed as typed once the grid takes the text.
void TypeFeedDescription(CMainFrame& frame)
{
    wxPGProperty* link = OpenFeedLink(frame, 1);
    if (link == nullptr)
        return;
    wxPropertyGrid& grid = *link->GetGrid();
    grid.SelectProperty(grid.GetPropertyByName(kFeedDescription), true);
    Settle();
    auto* editor = wxDynamicCast(grid.GetEditorControl(), wxTextCtrl);
    Check(editor != nullptr, "the second feed's description row has its editor");
    if (editor == nullptr)
        return;
    editor->SetFocus();
    Settle();
    editor->SetValue(kTypedFeedDescription);
    Check(consoletest::PressKey(WXK_RETURN, [&frame] { return ListedFeed(frame, 1) == kTypedFeedDescription; }),
          "the list names the feed by the typed description, has " + ListedFeed(frame, 1));
}

// The saved feed list holds the links as stored or typed: the second feed's as it was, the
// first's as typed.
void CheckFeedLinksSaved(const std::string& dataFolder)
{
    const std::string saved = testsupport::ReadFileText(dataFolder + "TelmoraSorvaneRss.xml");
    for (const char* link : {kTypedFeedLink.link, "https://feeds.example.test/news?user=x&amp;password=Q7w&amp;lang=en"})
        Check(saved.find(std::string("<Link>") + link + "</Link>") != std::string::npos,
              std::string("the feed list stores ") + link + ":\n" + saved);
}

// The routing page: New template, then New rule with the new template's row focused, each add a
// row to their grid and mark the configuration modified; the two condition dialogs show their
// scratch lists.
void VisitRouting(CMainFrame& frame, CSorvane10App& app, const fs::path& out)
{
    frame.SelectView(ID_VIEW_RECEIVING);
    frame.SelectReceiveView(ID_RECEIVE_ROUTING);
    auto* page = dynamic_cast<CRoutingPageView*>(frame.ShownWindow());
    Check(page != nullptr, "the routing page has its grids");
    if (page == nullptr)
        return;
    const int templates = page->Templates().GetNumberRows();
    const int rules = page->Rules().GetNumberRows();
    page->OnNewTemplate();
    Check(page->Templates().GetNumberRows() == templates + 1 && page->Templates().Text(templates, 1) == "Edit" &&
              page->Templates().IsChecked(templates, 0) && page->Templates().Text(templates, 3) == "MailCopy",
          "New adds an Edit / All / MailCopy template row");
    page->Templates().SetGridCursor(templates, 0);  // the focus change selects the template
    page->OnNewRule();
    Check(page->Rules().GetNumberRows() == rules + 1 && page->Rules().Text(rules, 3) == "MailCopy",
          "New adds a rule of the focused template");
    Check(app.m_config.m_bModified == 1, "New marks the configuration modified");
    // A finished choice edit, as the grid reports it, reaches the template.
    CCustGridWnd& grid = page->Templates();
    grid.SetCellValue(templates, 3, "MailDelete");
    wxGridEvent changed(grid.GetId(), wxEVT_GRID_CELL_CHANGED, &grid, templates, 3);
    grid.GetEventHandler()->ProcessEvent(changed);
    Check(app.m_config.m_routingTemplates.back().DistributionType == MailDelete, "a chosen distribution type is stored");
    // A destination still in its cell editor when the save runs (the Save link's click reaches
    // the frame before the grid closes its editor) is saved all the same.
    CCustGridWnd& ruleGrid = page->Rules();
    ruleGrid.SetGridCursor(rules, 2);
    ruleGrid.EnableCellEditControl();
    wxGridCellEditor* destinationEditor = ruleGrid.GetCellEditor(rules, 2);
    if (auto* typing = wxDynamicCast(destinationEditor->GetControl(), wxTextCtrl))
        typing->SetValue("archive@example.org");
    destinationEditor->DecRef();
    Check(frame.SaveSettings(), "the routing page is saved");
    Check(app.m_config.m_routingRules.back().Destination == "archive@example.org",
          "a destination still being typed is saved");
    Settle();
    Check(app.m_config.m_bModified == 0, "the saved destination is no edit after the save");
    Screenshot(&frame, out / "routing-page.png");

    // A real click on the ellipsis opens the conditions dialog modally; Cancel (pressed by a
    // timer inside the dialog's loop) leaves the template as it was.
    bool opened = false;
    wxTimer cancel;
    cancel.Bind(wxEVT_TIMER, [&opened](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CDlgRoutingConditions*>(window); dialog != nullptr && dialog->IsModal()) {
                opened = true;
                dialog->EndModal(wxID_CANCEL);
            }
    });
    cancel.Start(100);
    const wxRect cell = grid.CellToRect(templates, 1);
    Check(consoletest::ClickAt(*grid.GetGridWindow(),
                               grid.CalcScrolledPosition(wxPoint(cell.GetRight() - 5, cell.y + cell.height / 2)),
                               [&opened] { return opened; }),
          "the ellipsis opens the conditions dialog");
    cancel.Stop();
    Check(app.m_config.m_routingTemplates.back().ConditionAttribute.empty() && grid.Text(templates, 1) == "Edit",
          "Cancel keeps the template and its cell text");

    app.m_config.m_editConditions = {{MailRcpt, Equals, 1}, {MailSubject, Contains, 0}};
    RoutingConditionList conditions(app.m_config);
    CDlgRoutingConditions conditionsDialog(&frame, conditions);
    conditionsDialog.OnNew();
    Check(conditionsDialog.Grid().GetNumberRows() == 3 && conditionsDialog.Grid().Text(2, 0) == "MailRcpt",
          "New in the conditions dialog adds a MailRcpt row");
    conditionsDialog.Show();
    Screenshot(&conditionsDialog, out / "routing-conditions.png");
    conditionsDialog.Hide();

    app.m_config.m_editConditionValues = {{MailRcpt, Equals, 1, "sales@example.com"}, {MailSubject, Contains, 0, "offer"}};
    RoutingConditionValueList values(app.m_config);
    CDlgRoutingConditionValues valuesDialog(&frame, values);
    Check(valuesDialog.Grid().Text(1, 0) == "MailSubject!~" && valuesDialog.Grid().Text(1, 1) == "offer",
          "the value dialog shows condition and value");
    valuesDialog.Show();
    Screenshot(&valuesDialog, out / "routing-condition-values.png");
    valuesDialog.Hide();
}

// A delivered and a failed mail beside the fixture's pulled one: bold, plain and red rows on the
// screenshot. The extra files go again afterwards.
void ShowReportStyles(CMainFrame& frame, CReportPageView& view, wxDataViewIndexListModel& rows, const fs::path& out)
{
    const fs::path folder = frame.Model().ReportAccount()->datadir;
    const fs::path extra[] = {folder / "4712.send", folder / "BadEmails" / "4713.mail"};
    fs::create_directories(folder / "BadEmails");
    // Older than the fixture's mail, an hour apart: the grid's order is newest first.
    for (int age = 1; const fs::path& file : extra) {
        testsupport::WriteFileText(file, "Subject: fixture\r\n\r\nbody\r\n");
        fs::last_write_time(file, fs::last_write_time(folder / "4711.mail") - std::chrono::hours(age++));
    }
    view.ReadAgain();
    view.OnShown();
    Settle();
    Check(rows.GetCount() == 3, "the mail list shows the pulled, delivered and failed fixture mails");
    if (rows.GetCount() != 3)
        return;
    int bold = 0, plain = 0, red = 0;
    for (unsigned int row = 0; row < rows.GetCount(); ++row) {
        wxDataViewItemAttr attr;
        rows.GetAttrByRow(row, 0, attr);
        bold += attr.GetBold() ? 1 : 0;
        red += attr.HasColour() && attr.GetColour() == wxColour(255, 0, 0) ? 1 : 0;
        plain += attr.IsDefault() ? 1 : 0;
    }
    Check(bold == 1 && plain == 1 && red == 1, "one bold, one plain and one red row");
    // On screen the newest mail comes first: the rows' date and time by their place from the top.
    std::vector<std::pair<int, wxString>> shown;
    for (unsigned int row = 0; row < rows.GetCount(); ++row) {
        wxVariant date, time;
        rows.GetValueByRow(date, row, 5);
        rows.GetValueByRow(time, row, 6);
        shown.emplace_back(view.Grid().GetItemRect(rows.GetItem(row)).y, date.GetString() + " " + time.GetString());
    }
    std::sort(shown.begin(), shown.end());
    Check(shown[0].second > shown[1].second && shown[1].second > shown[2].second, "the newest mail first on screen");
    Screenshot(&frame, out / "report-filesystem.png");
    for (const fs::path& file : extra)
        fs::remove(file);
    view.ReadAgain();
    view.OnShown();
    Settle();
}

// The tasks pane's source box (the only choice in it) set to the file system, then the first
// account's mails.
void ShowSpooledMails(CMainFrame& frame)
{
    const std::function<void(wxWindow&)> chooseSpool = [&chooseSpool](wxWindow& window) {
        if (auto* source = dynamic_cast<wxChoice*>(&window))
            source->SetSelection(SourceFileSystem);
        for (wxWindow* child : window.GetChildren())
            chooseSpool(*child);
    };
    chooseSpool(frame.TasksPane());
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST);
}

// The mail list of the first account from its spool: the fixture's mail as a row.
void VisitReport(CMainFrame& frame, const fs::path& out)
{
    ShowSpooledMails(frame);
    Settle();
    auto* view = dynamic_cast<CReportPageView*>(frame.ShownWindow());
    Check(view != nullptr, "the mail list is shown");
    if (view == nullptr)
        return;
    auto* rows = dynamic_cast<wxDataViewIndexListModel*>(view->Grid().GetModel());
    Check(rows != nullptr && rows->GetCount() == 1, "the mail list shows the spooled fixture mail");
    if (rows == nullptr)
        return;
    // The status bar counts the list's mails while it is shown, and only then.
    const auto statusText = [&frame] { return frame.GetStatusBar()->GetStatusText(1).utf8_string(); };
    Check(statusText() == "Mail 1/1", "the mail list's count in the status bar, not \"" + statusText() + "\"");
    frame.SelectView(ID_VIEW_LOG);
    Check(statusText().empty(), "another page clears the status bar");
    frame.SelectView(ID_VIEW_MAILS);
    Check(statusText() == "Mail 1/1", "the count again with the mail list");
    ShowReportStyles(frame, *view, *rows, out);

    // The layout round trip, in a configuration file of its own: a column shown is kept.
    testsupport::TempDir home;
    auto* config = new wxFileConfig("sorvane10", "", (home.Path() / ".sorvane10").string(), "",
                                    wxCONFIG_USE_LOCAL_FILE);
    wxConfigBase* previous = wxConfigBase::Set(config);
    wxDataViewColumn* status = view->Grid().GetColumn(view->Grid().GetColumnCount() - 1);
    Check(status->IsHidden(), "the status column waits in the chooser at first");
    status->SetHidden(false);
    wxPersistenceManager::Get().Save(&view->Grid());
    status->SetHidden(true);
    wxPersistenceManager::Get().Restore(&view->Grid());
    Check(!status->IsHidden(), "the saved layout shows the status column again");
    status->SetHidden(true);
    delete wxConfigBase::Set(previous);
}

// The receive settings pages with content: header fields, limits, attachment types and a
// mailing list with imported members. Edits go through the pages' list boxes and grids, so the
// configuration is modified afterwards.
template <class View>
View* ShowReceivePage(CMainFrame& frame, int command)
{
    frame.SelectView(ID_VIEW_RECEIVING);
    frame.SelectReceiveView(command);
    auto* view = dynamic_cast<View*>(frame.ShownWindow());
    Check(view != nullptr, "receive page window of " + PageName(command));
    return view;
}

void VisitReceiveSettingsPages(CMainFrame& frame, CSorvane10App& app, consoletest::ScriptedPrompt& prompt,
                               const fs::path& out)
{
    if (auto* header = ShowReceivePage<CViewSettingsReceiveHeaderView>(frame, ID_RECEIVE_HEADER_FIELDS)) {
        const auto rows = [header] { return header->Grid().GetGrid()->GetRoot()->GetChildCount(); };
        Check(rows() == app.m_config.m_preparsed.size(), "a row per header field");
        wxPropertyGrid& grid = *header->Grid().GetGrid();
        CFormViewEx& model = *frame.Model().ReceiveView(ID_RECEIVE_HEADER_FIELDS - kReceiveCommandBase);
        // A real click on a row's box toggles it; the save takes the state over.
        const auto clickBox = [&grid](wxPGProperty* row) {
            auto* box = dynamic_cast<CCheckBoxEditProp*>(row);
            Check(box != nullptr, "a header field row has a box");
            if (box == nullptr)
                return;
            grid.Update();
            Settle();
            const wxRect cell = grid.GetPropertyRect(row, row);
            const bool wasChecked = box->IsChecked();
            Check(consoletest::ClickAt(grid, wxPoint(grid.GetSplitterPosition() / 2, cell.GetTop() + cell.GetHeight() / 2),
                                       [box, wasChecked] { return box->IsChecked() != wasChecked; }),
                  "a click on a header field's box toggles it");
        };
        // A built-in row keeps its name read-only, yet its box toggles: CC unchecked is stored.
        app.m_config.m_bModified = 0;
        clickBox(grid.GetRoot()->Item(1));
        Check(app.m_config.m_bModified == 1, "a toggled built-in box marks the configuration modified");
        model.CommitSettings();
        Check(app.m_config.m_preparsed[1].header == "CC" && app.m_config.m_preparsed[1].enabled == 0,
              "a clicked built-in box (CC) is stored by the save");
        header->PressNew();
        Check(rows() == app.m_config.m_preparsed.size() && rows() > 0, "New adds a header field row");
        clickBox(grid.GetRoot()->Last());
        model.CommitSettings();
        Check(app.m_config.m_preparsed.back().enabled == 0, "a clicked box is stored by the save");
        // A name typed into the row's editor: a refused one leaves the row and the
        // configuration as they were, with a message; a valid one is stored at once.
        for (const char* typed : {"X Bad", "X-Good"}) {
            const bool valid = std::strcmp(typed, "X-Good") == 0;
            const std::size_t messages = prompt.shown.size();
            grid.SelectProperty(grid.GetRoot()->Last(), true);
            Settle();
            if (auto* editor = wxDynamicCast(grid.GetEditorControl(), wxTextCtrl)) {
                editor->SetValue(typed);
                editor->SetFocus();
                // Return stores a valid name, or refuses it with a message.
                Check(consoletest::PressKey(WXK_RETURN,
                                            [&] {
                                                return valid ? app.m_config.m_preparsed.back().header == typed
                                                             : prompt.shown.size() == messages + 1;
                                            }),
                      std::string("Return after typing ") + typed + " is handled");
            }
            const std::string expected = valid ? typed : CViewSettingsReceiveHeader::kNewFieldName;
            Check(app.m_config.m_preparsed.back().header == expected, std::string("header name after typing ") + typed);
            Check(grid.GetRoot()->Last()->GetValueAsString().utf8_string() == expected,
                  std::string("header row after typing ") + typed);
            Check(prompt.shown.size() == messages + (valid ? 0 : 1), std::string("message after typing ") + typed);
        }
        Check(app.m_config.m_bModified == 1, "New marks the configuration modified");
        Screenshot(&frame, out / "receive-header-fields.png");
    }
    if (auto* limits = ShowReceivePage<CViewSettingsReceiveLimitsView>(frame, ID_RECEIVE_LIMITS)) {
        Check(limits->Grid().GetGrid()->GetPropertyValueAsString("from") == "00:00:00", "limits window start");
        Check(limits->Grid().GetGrid()->GetPropertyValueAsString("to") == "23:59:59", "limits window end");
        // A window start still in its editor when Save is clicked is saved all the same.
        wxPropertyGrid& grid = *limits->Grid().GetGrid();
        grid.SelectProperty("from", true);
        Settle();
        if (auto* editor = wxDynamicCast(grid.GetEditorControl(), wxTextCtrl))
            editor->SetValue("08:00:00");
        Check(frame.SaveSettings() && app.m_config.m_strMailSizeFrom == "08:00:00",
              "a window start still being typed is saved");
        Screenshot(&frame, out / "receive-limits.png");
    }
    if (auto* attachments = ShowReceivePage<CViewSettingsReceiveAttachmentsView>(frame, ID_RECEIVE_ATTACHMENTS)) {
        attachments->Blacklist().Model().UserAdded(" .exe");
        attachments->Blacklist().SelectItem(0);
        attachments->Whitelist().Model().UserAdded("pdf");
        attachments->Whitelist().SelectItem(-1);
        Check(attachments->Blacklist().GetItemText(0) == "exe", "blacklist shows the stored type");
        Check(app.m_config.m_badTypes == std::vector<std::string>{"exe"}, "blacklist stored");
        Screenshot(&frame, out / "receive-attachments.png");
    }
    if (auto* lists = ShowReceivePage<CViewSettingsReceiveMailinglistsView>(frame, ID_RECEIVE_MAILINGLISTS)) {
        Check(!lists->Members().IsEnabled(), "members box off without a list");
        lists->Lists().Model().UserAdded("team@example.org");
        lists->Lists().SelectItem(lists->Lists().GetSelItem());
        Check(lists->Members().IsEnabled(), "members box on for the new list");
        lists->Members().Model().ApplyPicks(true, {"ann@example.org", "bob@example.org", "cat@example.org"});
        Check(lists->Members().GetCount() == 3, "three members imported");
        const MailingList* team = app.m_config.FindMailingList("team@example.org");
        Check(team != nullptr && team->count == 3, "imported members stored");
        Screenshot(&frame, out / "receive-mailing-lists.png");
    }
}

// The grid of the first property grid manager among the window's children.
wxPropertyGrid* FindGrid(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren())
        if (auto* manager = dynamic_cast<wxPropertyGridManager*>(child))
            return manager->GetGrid();
    return nullptr;
}

// The archiving, log, plug-ins and support report pages: each its own window; the log level row
// offers 1 to 3 and shows the fixture's level 4; the support page lists the report's files before
// sending and shows a log that holds a password with the password masked.
void VisitArchiveLogPluginSupportPages(CMainFrame& frame, CSorvane10App& app, const fs::path& out)
{
    frame.SelectView(ID_VIEW_ARCHIVING);
    auto* archiving = dynamic_cast<CArchivingPageView*>(frame.ShownWindow());
    Check(archiving != nullptr && FindGrid(*archiving) != nullptr &&
              FindGrid(*archiving)->GetPropertyByName("archiveDelete") != nullptr,
          "archiving page with its delete row");
    Screenshot(&frame, out / "archiving.png");
    // An edited row reaches the page model and marks the configuration modified; put back, the
    // check at the end still sees a configuration that looking did not change.
    auto* archivingModel = dynamic_cast<CArchivingPage*>(frame.Model().View(ID_VIEW_ARCHIVING - kViewCommandBase));
    if (archiving != nullptr && FindGrid(*archiving) != nullptr && archivingModel != nullptr) {
        FindGrid(*archiving)->ChangePropertyValue("archiveDelete", DeleteAfterArchiving);
        Check(archivingModel->Rows().DeleteText() == platform::LoadString(412) && app.m_config.m_bModified == 1,
              "an edited delete row reaches the archiving page");
        FindGrid(*archiving)->ChangePropertyValue("archiveDelete", DeleteNever);
        Check(archivingModel->Rows().DeleteText() == platform::LoadString(387), "the delete row put back");
        app.m_config.m_bModified = 0;
    }

    frame.SelectView(ID_VIEW_LOG);
    auto* log = dynamic_cast<CLogPageView*>(frame.ShownWindow());
    wxPGProperty* level = log != nullptr && FindGrid(*log) != nullptr ? FindGrid(*log)->GetPropertyByName("logLevel") : nullptr;
    Check(level != nullptr && level->GetAttribute(wxPG_ATTR_MIN).GetLong() == 1 &&
              level->GetAttribute(wxPG_ATTR_MAX).GetLong() == 3,
          "log level row offers 1 to 3");
    Check(level != nullptr && level->GetValueAsString() == "4", "a configured level 4 is shown as it is");
    if (level != nullptr) {
        FindGrid(*log)->SelectProperty(level, true);  // opens the spin editor
        Settle();
        Screenshot(&frame, out / "log.png");
        FindGrid(*log)->ClearSelection();
        Settle();
        Check(level->GetValueAsString() == "4" && app.m_config.m_bModified == 0,
              "the level row opened and left keeps level 4");
    }

    frame.SelectView(ID_VIEW_PLUGINS);
    auto* plugins = dynamic_cast<CPluginsPageView*>(frame.ShownWindow());
    Check(plugins != nullptr && plugins->List().IsEmpty(), "plug-ins page without configured plug-ins");
    Check(plugins != nullptr && ShownLabel(WxText(379), *plugins), "the plug-ins list under its caption");
    Screenshot(&frame, out / "plugins.png");

    const std::string secret = "Smoke-Secret-71";
    app.m_config.m_accounts.front()->m_PWD = secret;
    app.m_logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "PASS " + secret);
    frame.SelectView(ID_VIEW_ERROR_REPORT);
    auto* support = dynamic_cast<CSupportReportPageView*>(frame.ShownWindow());
    Check(support != nullptr, "support report page");
    if (support == nullptr)
        return;
    Check(support->SendButton().IsEnabled(), "Send enabled before a report was sent");
    int shown = wxNOT_FOUND;
    for (unsigned int index = 0; index < support->Files().GetCount(); ++index)
        if (support->Files().GetString(index).Contains("/Logs/sorvanereceive_"))
            shown = static_cast<int>(index);
    Check(shown != wxNOT_FOUND, "the receive log among the report's files");
    if (shown == wxNOT_FOUND)
        return;
    support->Files().SetSelection(shown);
    support->ShowFile(shown);
    const std::string text = support->FileText().GetValue().utf8_string();
    Check(text.find("PASS ***") != std::string::npos && text.find(secret) == std::string::npos,
          "the report's log shown with the password masked");
    Screenshot(&frame, out / "support-report.png");
}

// The accounts page with the fixture's two accounts: the list, the grid of the selected account
// without a members list, a protocol chosen in the real grid moving the port, a rename, and the
// members list of the first account made a domain account.
void VisitAccountsPage(CMainFrame& frame, CMasterConfig& config, const fs::path& out)
{
    frame.SelectView(ID_VIEW_ACCOUNTS);
    auto* view = dynamic_cast<CViewSettingsAccountsView*>(frame.ShownWindow());
    Check(view != nullptr, "accounts page window");
    if (view == nullptr)
        return;
    CCustomListBox& accounts = view->AccountList();
    Check(accounts.GetCount() == 2 && accounts.GetItemText(0) == "sales" && accounts.GetItemText(1) == "support",
          "accounts list shows the fixture's accounts");
    Check(accounts.List().GetItemCount() == 2, "accounts list window shows two entries");
    accounts.Model().UserSelect(1);
    Settle();
    wxPropertyGridManager& grid = view->Grid();
    wxPGProperty* name = grid.GetPropertyByName("Name");
    Check(name != nullptr && name->GetValueAsString() == "support", "grid shows the selected account");
    Check(grid.GetPropertyByName("SMTPServer") != nullptr && grid.GetPropertyByName("ConnectionTest") != nullptr,
          "grid has the server and test rows");
    Check(!view->MemberList().IsShown(), "no members list for a single account");
    Check(ShownLabel(WxText(2661), *view) && !ShownLabel(WxText(2614), *view),
          "the accounts list under its caption, no members caption for a single account");
    wxPGProperty* test = grid.GetPropertyByName("ConnectionTest");
    Check(test != nullptr && test->GetCell(1).GetFgCol() == wxColour(0, 0, 255), "connection test row in blue");
    Screenshot(&frame, out / "accounts.png");
    grid.GetGrid()->ChangePropertyValue("ProtocolType", wxVariant(3L));  // SIMAP
    Settle();
    wxPGProperty* port = grid.GetPropertyByName("Port");
    Check(port != nullptr && port->GetValueAsString() == "993", "choosing SIMAP sets port 993");
    grid.GetGrid()->ChangePropertyValue("Name", wxString("helpdesk"));
    Settle();
    Check(accounts.GetItemText(1) == "helpdesk" && accounts.List().GetItemText(1) == "helpdesk",
          "renaming in the grid renames the list entry");
    Screenshot(&frame, out / "accounts-edited.png");

    CAccounts& sales = *config.m_accounts[0];
    sales.m_bDomainAccount = 1;
    for (const char* member : {"anna@example.com", "ben@example.com"})
        sales.m_members.push_back(std::make_unique<DomainMember>(member, member));
    accounts.Model().UserSelect(0);
    Settle();
    Check(view->MemberList().IsShown() && view->MemberList().List().GetItemCount() == 2 &&
              view->MemberList().GetItemText(1) == "ben@example.com",
          "a domain account shows its members");
    Check(ShownLabel(WxText(2614), *view), "the members list under its caption");
    Screenshot(&frame, out / "accounts-domain.png");
}

// Typed passwords and a chosen file on the SMTP and database pages reach the configuration as
// typed (the grid shows a password as its mask and a file by its full path).
void EditSmtpAndDatabaseSecrets(CMainFrame& frame, CMasterConfig& config)
{
    frame.SelectView(ID_VIEW_SMTP);
    Settle();
    auto* smtp = dynamic_cast<CViewSettingsSmtp*>(frame.ShownWindow());
    frame.SelectView(ID_VIEW_DATABASE);
    Settle();
    auto* database = dynamic_cast<CViewSettingsDB*>(frame.ShownWindow());
    if (smtp == nullptr || database == nullptr)
        return;  // the visits said so
    frame.SelectView(ID_VIEW_SMTP);
    Settle();
    wxPropertyGrid& servers = *smtp->Grid().GetGrid();
    servers.ChangePropertyValue(CSmtpServersPage::kAuthMethod, wxVariant(2L));  // AUTH LOGIN
    Settle();
    const wxPGProperty* password = servers.GetPropertyByName(CSmtpServersPage::kPassword);
    Check(password != nullptr && password->IsEnabled(), "AUTH LOGIN enables the SMTP password");
    servers.ChangePropertyValue(CSmtpServersPage::kUser, wxString("mailer"));
    servers.ChangePropertyValue(CSmtpServersPage::kPassword, wxString("s3cret!"));
    Settle();
    frame.SelectView(ID_VIEW_DATABASE);
    Settle();
    wxPropertyGrid& db = *database->Grid().GetGrid();
    const std::string file = config.m_strDataFolder + "statistics/stats.sqlite";
    db.ChangePropertyValue("Path", wxString::FromUTF8(file));
    db.ChangePropertyValue(CDatabasePage::kPassword, wxString("db pw'1"));
    Settle();
    Check(db.GetPropertyByName("Path")->GetValueAsString().utf8_string() == file,
          "the database path row shows the full path");
    Check(frame.SaveSettings(), "save after typing passwords");
    const CSMTPConfig& relay = config.m_smtpServers[0];
    Check(relay.AuthMethod == 2 && relay.User == "mailer", "SMTP method and user stored");
    Check(relay.Pass == "s3cret!", "SMTP password stored as typed, has " + relay.Pass);
    Check(config.SqlServerPassword == "db pw'1", "database password stored as typed, has " + config.SqlServerPassword);
    Check(config.AccessDatabase == file,
          "database file stored with its folder, has " + config.AccessDatabase);
}

// The support forum page links to the forum; a click opens it with the desktop's browser.
void VisitHelpForum(CMainFrame& frame, const consoletest::RecordingLauncher& launcher)
{
    frame.SelectView(ID_VIEW_SUPPORT_FORUM);
    wxHyperlinkCtrl* link = nullptr;
    for (wxWindow* child : frame.ShownWindow()->GetChildren())
        if (auto* found = dynamic_cast<wxHyperlinkCtrl*>(child))
            link = found;
    const std::string forum = update::DefaultUpdateSettings().supportForumUrl;
    Check(link != nullptr && link->GetURL().utf8_string() == forum, "the forum page links to the forum");
    if (link == nullptr)
        return;
    wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(click);
    Check(!launcher.opened.empty() && launcher.opened.back() == forum, "the forum link opens the forum");
}
void VisitMemberDialogs(const fs::path& out);

// The check box set as a click sets it: with the event its window hears.
void SetCheckBox(wxCheckBox& box, bool value)
{
    box.SetValue(value);
    wxCommandEvent click(wxEVT_CHECKBOX, box.GetId());
    click.SetEventObject(&box);
    click.SetInt(value ? 1 : 0);
    box.HandleWindowEvent(click);
}

// The scheduler page's two boxes: "every" sits in the day interval's box; the repetition's
// check box captions its box, switches what the box holds, and its state is what the save
// writes (the page reads it back from the task).
void VisitSchedulerBoxes(CMainFrame& frame, const fs::path& out)
{
    wxWindow* page = frame.ShownWindow();
    auto* daily = dynamic_cast<wxStaticBox*>(wxWindow::FindWindowByName("dailyBox", page));
    auto* box = dynamic_cast<wxStaticBox*>(wxWindow::FindWindowByName("repeatBox", page));
    auto* repeat = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByLabel(WxText(237), page));
    Check(daily != nullptr && daily->GetLabel() == WxText(233) && daily->GetChildren().size() == 3,
          "\"Every: N Days\" in the box \"Run task daily\"");
    Check(box != nullptr && repeat != nullptr && repeat->GetParent() == box, "the repetition's check box captions its box");
    if (box == nullptr || repeat == nullptr)
        return;
    // Off: everything in the box is disabled. On: all but the fields of the mode not chosen
    // (the until-time and the duration's hours and minutes).
    const auto inside = [box, repeat](bool on) {
        for (wxWindow* child : box->GetChildren()) {
            const bool modeField = dynamic_cast<wxTimePickerCtrl*>(child) != nullptr ||
                                   (dynamic_cast<wxSpinCtrl*>(child) != nullptr && child->GetName() != "repeatInterval");
            if (child != repeat && (on ? !modeField && !child->IsEnabled() : child->IsEnabled()))
                return false;
        }
        return true;
    };
    for (bool value : {false, true}) {
        SetCheckBox(*repeat, value);
        Check(inside(value), std::string("the repetition's box follows its check box: ") + (value ? "on" : "off"));
        Check(frame.SaveSettings(), "save of the repetition");
        Check(repeat->GetValue() == value, "the saved repetition read back from the task");
        Check(inside(value), "the box after the save");
        if (!value)
            Screenshot(&frame, out / "scheduler-no-repetition.png");
    }
}

// Every page grid's rows selected one by one: their help texts stay in the grids' description
// areas, the status bar's first field stays empty.
void CollectPageGrids(wxWindow& window, std::vector<CPageGrid*>& grids)
{
    if (auto* grid = dynamic_cast<CPageGrid*>(&window))
        grids.push_back(grid);
    for (wxWindow* child : window.GetChildren())
        CollectPageGrids(*child, grids);
}

void CheckStatusBarFirstFieldStaysEmpty(CMainFrame& frame)
{
    std::vector<CPageGrid*> grids;
    CollectPageGrids(frame, grids);
    Check(!grids.empty(), "the pages have grids");
    for (CPageGrid* grid : grids)
        for (auto row = grid->GetGrid()->GetIterator(wxPG_ITERATE_VISIBLE); !row.AtEnd(); ++row)
            if (!(*row)->GetHelpString().empty())
                (void)grid->GetGrid()->SelectProperty(*row, false);
    Settle();
    Check(frame.GetStatusBar()->GetStatusText(0).empty(),
          "the status bar's first field stays empty: " + frame.GetStatusBar()->GetStatusText(0).utf8_string());
}

// The scheduler's date fields read "dd.MM.yyyy" in every language; a task without an end date
// offers today in the end field (not 01.01.1970).
void CheckDateFields(wxWindow& page)
{
    auto* start = dynamic_cast<CDatePicker*>(wxWindow::FindWindowByName("startDate", &page));
    auto* end = dynamic_cast<CDatePicker*>(wxWindow::FindWindowByName("endDate", &page));
    Check(start != nullptr && end != nullptr, "the scheduler page shows its date fields");
    if (start == nullptr || end == nullptr)
        return;
    const auto shown = [](const wxDateTime& date) {
        return wxString::Format("%02d.%02d.%04d", date.GetDay(), date.GetMonth() + 1, date.GetYear());
    };
    Check(start->GetValue() == shown(start->GetDate()), "the start date reads dd.MM.yyyy: " + start->GetValue().utf8_string());
    Check(!end->IsEnabled() && end->GetValue() == shown(wxDateTime::Today()),
          "without an end date the end field offers today: " + end->GetValue().utf8_string());
}

// The scheduler page on a machine without the task: a save of the configuration while the page
// was only looked at creates no task; after the enabled box was clicked, the save creates it (to
// run as the current user) and the page shows the task's next run at once.
void VisitSchedulerSave(CMainFrame& frame, CMasterConfig& config, const fs::path& out)
{
    frame.SelectView(ID_VIEW_SCHEDULER);
    wxWindow* page = frame.ShownWindow();
    auto* enabled = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByLabel(WxText(229), page));
    auto* nextRun = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("nextRun", page));
    Check(enabled != nullptr && nextRun != nullptr, "the scheduler page shows its enabled box and next run");
    if (enabled == nullptr || nextRun == nullptr)
        return;
    CheckDateFields(*page);
    Check(frame.SaveSettings(), "save with the scheduler page looked at");
    const fs::path cronFile = platform::UnderRoot("/etc/cron.d/sorvane10");
    Check(!fs::exists(cronFile), "a save creates no task the admin did not set up");
    config.TaskUser = ::getpwuid(::geteuid())->pw_name;
    for (bool value : {false, true})
        SetCheckBox(*enabled, value);
    Check(frame.SaveSettings(), "save of the scheduler page");
    Check(fs::exists(cronFile), "the save created the task");
    Check(!nextRun->GetLabel().empty(), "the page shows the saved task's next run");
    Screenshot(&frame, out / "scheduler-saved.png");
    VisitSchedulerBoxes(frame, out);
}

// The plug-ins page with a configured plug-in: selecting it shows Active and Type, both
// read-only (an Active edited here would be lost at the next start).
void VisitPluginRows(CMainFrame& frame, const fs::path& out)
{
    consoletest::ConsoleApp fixture;
    _PLUGININFO entry;
    std::strncpy(entry.name, "headerfilter", sizeof entry.name - 1);
    entry.Active = 1;
    fixture.app.m_config.m_pluginManager.m_settings.push_back(entry);
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingStatusPane pane;
    consoletest::RecordingLauncher launcher;
    WxMemberPicker picker(&frame, fixture.app, prompt);
    AppBackend backend(fixture.app);
    const PageServices services{fixture.app, backend, prompt, pane, launcher, picker, frame};
    CPluginsPage page(fixture.app.m_config, backend);
    page.InitialUpdate();
    auto* window = new wxFrame(nullptr, wxID_ANY, "plug-ins", wxDefaultPosition, wxSize(700, 400));
    auto* view = new CPluginsPageView(window, "Plug-ins", page, services);
    window->Show();
    view->List().SetSelection(0);
    wxCommandEvent selected(wxEVT_LISTBOX, view->List().GetId());
    selected.SetEventObject(&view->List());
    selected.SetInt(0);
    view->List().HandleWindowEvent(selected);
    Settle();
    wxPropertyGrid* grid = FindGrid(*view);
    wxPGProperty* active = grid != nullptr ? grid->GetPropertyByName("Active") : nullptr;
    wxPGProperty* type = grid != nullptr ? grid->GetPropertyByName("Type") : nullptr;
    Check(active != nullptr && type != nullptr, "a selected plug-in shows Active and Type");
    Check(active != nullptr && active->HasFlag(wxPG_PROP_READONLY) && type != nullptr &&
              type->HasFlag(wxPG_PROP_READONLY),
          "the plug-in rows are read-only");
    Screenshot(window, out / "plugins-selected.png");
    window->Destroy();
    Settle();
}

// The console started on `app` with the test's prompt and launcher and a folder chooser that
// never chooses; the frame, or null when it did not open.
CMainFrame* StartWithoutFolderChooser(CSorvane10App& app, Prompt& prompt,
                                      consoletest::RecordingLauncher& launcher, platform::RegistryStore registry)
{
    const auto noFolder = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
    return StartConsole(app, {prompt, launcher, noFolder, std::move(registry)}).frame;
}

int Pages(const fs::path& out)
{
    UseTemporarySystemRoot();
    fs::create_directories(out);
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    MakeFixture(app);
    app.m_config.CheckUpdates = 0;  // no update servers in a test
    app.m_config.LogLevel = LogLevelDetail;  // a level the log page does not offer
    testsupport::TempDir etc;
    platform::RegistryStore registry(etc.Path() / "registry.ini");
    (void)registry.CreateKey(kProgramRegistryKey);
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    CMainFrame* started = StartWithoutFolderChooser(app, prompt, launcher, registry);
    Check(started != nullptr, "the frame opens");
    if (started == nullptr)
        return 1;
    CMainFrame& frame = *started;
    Settle();
    Check(frame.GetTitle().utf8_string() == "Telmora Sorvane " + app.m_strTitle, "window title");
    Check(frame.GetClientSize().x >= frame.FromDIP(800), "frame at least 800 wide");
    VisitPages(frame, out);
    VisitHelpForum(frame, launcher);
    VisitArchiveLogPluginSupportPages(frame, app, out);
    VisitSmtpAndDatabasePages(frame, out);
    VisitTasksPane(frame, out);
    VisitReport(frame, out);
    VisitDialogs(app, out);
    VisitGroupCheck(out);
    VisitMemberDialogs(out);
    Check(app.m_config.m_bModified == 0, "looking changed nothing");
    Check(prompt.asked.empty(), "no question on a large screen with a configuration");
    VisitStatusPages(frame, prompt, out);
    VisitRouting(frame, app, out);
    VisitReceiveSettingsPages(frame, app, prompt, out);
    VisitAccountsPage(frame, app.m_config, out);
    EditSmtpAndDatabaseSecrets(frame, app.m_config);

    VisitSchedulerSave(frame, app.m_config, out);
    VisitPluginRows(frame, out);
    CheckStatusBarFirstFieldStaysEmpty(frame);
    Check(frame.SaveSettings(), "save");
    Check(fs::exists(app.m_strDataFolder + "TelmoraSorvane.xml"), "save wrote the main file");
    Check(ReadDataFolderFromRegistry(registry) == app.m_strDataFolder, "save wrote the data folder value");
    Check(app.m_config.LogLevel == LogLevelDetail, "saving kept the log level the page does not offer");
    frame.Close(true);
    Settle();
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

// Every caption of the navigation ends inside the navigation's width.
void CheckNavigationCaptions(wxTreeCtrl& tree, const wxString& where)
{
    const std::function<void(const wxTreeItemId&)> visit = [&](const wxTreeItemId& parent) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie)) {
            wxRect text;
            if (tree.GetBoundingRect(item, text, true))
                Check(text.GetRight() < tree.GetClientSize().x,
                      wxString::Format("%s: the navigation cuts \"%s\" (ends at %d of %d)", where, tree.GetItemText(item),
                                       text.GetRight(), tree.GetClientSize().x)
                          .utf8_string());
            visit(item);
        }
    };
    visit(tree.GetRootItem());
}

// Around the page: the navigation's captions, the caption bar's and receive toolbar's texts are
// whole and inside the window; the tasks pane's controls can be reached.
void CheckFrameParts(CMainFrame& frame, const wxString& where)
{
    wxWindow& root = *frame.GetChildren().front();
    const wxRect window(wxPoint(0, 0), root.GetClientSize());
    for (wxWindow* part : root.GetChildren()) {
        if (!part->IsShown())
            continue;
        Check(window.Contains(part->GetRect()),
              wxString::Format("%s: %s lies outside the window", where, part->GetClassInfo()->GetClassName()).utf8_string());
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(part))
            CheckNavigationCaptions(*tree, where);
        if (typeid(*part) != typeid(wxPanel))
            continue;
        const wxRect bar(wxPoint(0, 0), part->GetClientSize());
        for (wxWindow* control : part->GetChildren())
            if (control->IsShown()) {
                Check(bar.Contains(control->GetRect()),
                      wxString::Format("%s: \"%s\" lies outside its bar", where, control->GetLabel()).utf8_string());
                CheckTextWhole(*control, where);
            }
    }
    CheckScrollableArea(frame.TasksPane(), where + " (tasks pane)");
}

// The receive toolbar shows its six buttons in one row, each inside the bar with its whole text.
void CheckReceiveToolbar(const CMainFrame& frame, const wxString& where)
{
    const CSettingsReceiveBar& bar = frame.ReceiveToolbar();
    const wxRect inside(wxPoint(0, 0), bar.GetClientSize());
    Check(bar.Buttons().size() == 6, (where + ": the receive toolbar has six buttons").utf8_string());
    for (const CSettingsReceiveBarButton* button : bar.Buttons()) {
        const wxString name = where + ": receive button \"" + button->Text() + "\"";
        Check(button->IsShown() && inside.Contains(button->GetRect()), (name + " lies outside its bar").utf8_string());
        Check(button->GetPosition().y == bar.Buttons().front()->GetPosition().y,
              (name + " is not in the first one's row").utf8_string());
        const wxSize best = button->GetBestSize();
        Check(button->GetSize().x >= best.x && button->GetSize().y >= best.y, (name + "'s text is cut").utf8_string());
    }
}

// The sample configuration shipped with the program (one single and one domain account), as the
// stored configuration in the default data folder below the system root, where an admin puts it:
// the folder paths the grids show are at least as long as on a machine without a system root.
std::string PlaceSampleConfiguration()
{
    const std::string defaultFolder = "/var/lib/dravel/Telmora Sorvane 10/";
    const std::string dataFolder = ChooseDataFolder("").folder;
    Check(dataFolder.size() > defaultFolder.size() && dataFolder.ends_with(defaultFolder),
          "the data folder is the default one below the system root: " + dataFolder);
    Check(CreateDataFolder(dataFolder).Ok(), "the data folder is created");
    const char* source = std::getenv("SORVANE_TEST_SOURCE_DIR");
    Check(source != nullptr, "SORVANE_TEST_SOURCE_DIR names the source tree");
    if (source != nullptr)
        fs::copy_file(fs::path(source) / "docs/TelmoraSorvane.sample.xml", fs::path(dataFolder) / "TelmoraSorvane.xml",
                      fs::copy_options::overwrite_existing);
    return dataFolder;
}

std::unique_ptr<CSorvane10App> SampleConfigurationApp(const std::string& dataFolder = PlaceSampleConfiguration())
{
    auto app = std::make_unique<CSorvane10App>(dataFolder);
    app->LoadConfiguration();
    Check(app->m_config.m_bLoaded != 0 && app->m_config.m_accounts.size() == 2 &&
              app->m_config.m_accounts[1]->m_bDomainAccount != 0 && app->m_config.m_bModified == 0,
          "the sample configuration loads with its domain account");
    return app;
}

// The window as it opened: inside the screen's work area, and at least 800 x 480 DIP inside
// where the work area has room for that.
void CheckOpenedWindow(CMainFrame& frame)
{
    const wxRect work = wxDisplay(&frame).GetClientArea();
    const wxRect window = frame.GetScreenRect();
    Check(work.Contains(window), wxString::Format("the window %d,%d %d x %d lies outside the work area %d,%d %d x %d",
                                                  window.x, window.y, window.width, window.height, work.x, work.y,
                                                  work.width, work.height)
                                     .utf8_string());
    wxSize least = frame.FromDIP(wxSize(800, 480));
    least.DecTo(work.GetSize() - (frame.GetSize() - frame.GetClientSize()));
    const wxSize inside = frame.GetClientSize();
    Check(inside.x >= least.x && inside.y >= least.y,
          wxString::Format("the window's inside %d x %d is below %d x %d", inside.x, inside.y, least.x, least.y)
              .utf8_string());
}

// Opens the editor of every row the page's settings grids show, one after the other, as a
// click on the row would: GTK warns on standard error about an editor drawn smaller than it
// needs (the run fails on that), and a spin editor's buttons have at least the size they ask
// for.
void OpenEveryEditor(wxWindow& page)
{
    for (wxWindow* child : page.GetChildren()) {
        auto* settings = dynamic_cast<CSettingsPropertyGridCtrl*>(child);
        if (settings == nullptr || !settings->IsShown())
            continue;
        wxPropertyGrid& grid = *settings->GetGrid();
        std::vector<wxPGProperty*> rows;
        const wxRect shown(wxPoint(0, 0), grid.GetClientSize());
        for (auto row = grid.GetIterator(wxPG_ITERATE_VISIBLE); !row.AtEnd(); ++row) {
            const wxRect rect = grid.GetPropertyRect(*row, *row);
            if (!(*row)->IsCategory() && shown.Contains(wxRect(grid.CalcScrolledPosition(rect.GetPosition()), rect.GetSize())))
                rows.push_back(*row);
        }
        for (wxPGProperty* row : rows) {
            grid.SelectProperty(row, true);
            WaitForLayout(grid);
            // A value cut in its cell is whole in its editor (a password's editor starts empty).
            if (auto* editor = wxDynamicCast(grid.GetEditorControl(), wxTextCtrl);
                editor != nullptr && dynamic_cast<CPasswordProp*>(row) == nullptr)
                Check(editor->GetValue() == row->GetValueAsString(wxPG_EDITABLE_VALUE),
                      wxString::Format("%s: the editor of \"%s\" shows \"%s\", not \"%s\"", page.GetName(),
                                       row->GetLabel(), editor->GetValue(), row->GetValueAsString(wxPG_EDITABLE_VALUE))
                          .utf8_string());
            if (auto* buttons = dynamic_cast<wxSpinButton*>(grid.GetEditorControlSecondary())) {
                const wxSize size = buttons->GetSize();
                const wxSize best = buttons->GetBestSize();
                Check(size.x >= best.x && size.y >= best.y,
                      wxString::Format("%s: the editor buttons of \"%s\" are %d x %d of %d x %d", page.GetName(),
                                       row->GetLabel(), size.x, size.y, best.x, best.y)
                          .utf8_string());
            }
        }
        grid.ClearSelection();
        WaitForLayout(grid);
    }
}

// The accounts page with each account selected, its groups as they open first and all open: a
// domain account's grid and members list both on the page.
void LookAtAccounts(CMainFrame& frame, const std::function<void(const std::string&)>& look)
{
    frame.SelectView(ID_VIEW_ACCOUNTS);
    auto* view = dynamic_cast<CViewSettingsAccountsView*>(frame.ShownWindow());
    Check(view != nullptr, "accounts page window");
    if (view == nullptr)
        return;
    bool membersShown = false;
    for (int index = 0; index < static_cast<int>(view->AccountList().GetCount()); ++index) {
        view->AccountList().Model().UserSelect(index);
        WaitForLayout(*view);
        membersShown = membersShown || view->MemberList().IsShown();
        look("accounts-" + std::to_string(index) + ".png");
        // Every group opened, as a click on a group's button opens it and tells the page.
        wxPropertyGrid& grid = *view->Grid().GetGrid();
        grid.ExpandAll();
        for (auto row = grid.GetIterator(wxPG_ITERATE_CATEGORIES); !row.AtEnd(); ++row) {
            wxPropertyGridEvent expanded(wxEVT_PG_ITEM_EXPANDED, grid.GetId());
            expanded.SetEventObject(&grid);
            expanded.SetProperty(*row);
            grid.GetEventHandler()->ProcessEvent(expanded);
        }
        WaitForLayout(*view);
        look("accounts-" + std::to_string(index) + "-open.png");
        // A real click on a row's caption (inside the page's area at any window size) selects the
        // row; the splitter stays where it was.
        const int splitter = grid.GetSplitterPosition();
        wxPGProperty* hostRow = grid.GetPropertyByName(accountrows::kHostName);
        const wxRect host = grid.GetPropertyRect(hostRow, hostRow);
        // Whether the click moved the splitter shows once its release is handled too.
        const consoletest::Heard released(grid, wxEVT_LEFT_UP);
        Check(consoletest::ClickAt(grid, grid.CalcScrolledPosition(wxPoint(splitter / 2, host.y + host.height / 2)),
                                   [&] { return grid.GetSelection() == hostRow && released(); }),
              "a click on the host name selects its row");
        Check(grid.GetSplitterPosition() == splitter,
              wxString::Format("the first click moved the splitter from %d to %d", splitter, grid.GetSplitterPosition())
                  .utf8_string());
        grid.ClearSelection();
    }
    Check(membersShown, "the domain account shows its members list");
}

// The RSS feeds page after New: the new feed's rows with their captions whole.
void LookAtNewFeed(CMainFrame& frame, const std::function<void(const std::string&)>& look)
{
    CRSSFeedsPageView* rss = AddFeedNews(frame);
    if (rss == nullptr)
        return;
    Check(rss->Grid().GetGrid()->GetPropertyByName(kFeedDescription) != nullptr, "a new feed shows its rows");
    look("receive-rss-new-feed.png");
}

// The window under the window manager as it opened, or with its inside at `size` (in DIP).
void SizeWindow(CMainFrame& frame, const std::optional<wxSize>& size)
{
    Check(WaitFor([&frame] { return frame.IsActive(); }), "the window manager gives the window the keyboard");
    WaitForLayout(frame);
    if (size) {
        // At the screen's corner, so the whole window is on the screen for the PNGs.
        frame.Move(0, 0);
        frame.SetClientSize(frame.FromDIP(*size));
        Check(WaitFor([&] { return frame.GetClientSize() == frame.FromDIP(*size); }),
              "the window's inside is " + std::to_string(size->x) + " x " + std::to_string(size->y));
        WaitForLayout(frame);
    } else {
        CheckOpenedWindow(frame);
    }
}

// The shown labels of `page`, one a line.
std::string ShownLabels(const wxWindow& page)
{
    std::string labels;
    for (wxWindow* child : page.GetChildren())
        if (auto* text = wxDynamicCast(child, wxStaticText); text != nullptr && text->IsShown())
            labels += text->GetLabel().utf8_string() + "\n";
    return labels;
}

// Whether the shown labels of `page` hold `words` (a notice is wrapped to the page's width: the
// words are compared without the breaks).
bool PageSays(const wxWindow& page, const std::string& words)
{
    const auto withoutBlanks = [](std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
        return text;
    };
    return withoutBlanks(ShownLabels(page)).find(withoutBlanks(words)) != std::string::npos;
}

void CheckPageSays(const wxWindow& page, const std::string& words, const std::string& what)
{
    Check(PageSays(page, words), what + ":\n" + ShownLabels(page));
}

// The console started on the fixture whose settings file `name` holds `broken`, read by `read` as
// start-up reads it; `visit` looks at its pages. Then the save writes the other settings and
// leaves the file as it is.
void VisitUnreadableFile(const std::string& name, const std::string& broken,
                         const std::function<void(CSorvane10App&, const CMasterConfig::FileContext&)>& read,
                         const std::function<void(CMainFrame&, const std::string& file)>& visit)
{
    consoletest::ConsoleApp fixture;
    MakeFixture(fixture.app);
    fixture.app.m_config.CheckUpdates = 0;
    const std::string file = fixture.app.m_strDataFolder + name;
    testsupport::WriteFileText(file, broken);
    read(fixture.app, {fixture.app.m_logging, fixture.app.m_strProgramFolder});
    testsupport::TempDir etc;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    CMainFrame* frame = StartWithoutFolderChooser(fixture.app, prompt, launcher,
                                                  platform::RegistryStore(etc.Path() / "registry.ini"));
    Check(frame != nullptr, "the frame opens on an unreadable " + name);
    if (frame == nullptr)
        return;
    visit(*frame, file);
    Check(frame->SaveSettings(), "the save writes the other settings");
    Check(testsupport::ReadFileText(file) == broken, "the unreadable " + name + " is left as it is");
    Check(fs::exists(fixture.app.m_strDataFolder + "TelmoraSorvane.xml"), "the main file is written");
    frame->Close(true);
    Settle();
}

// A feed list that cannot be read: the RSS feeds page says so above its list and grid, which
// take nothing.
void VisitUnreadableFeedList(const fs::path& out)
{
    VisitUnreadableFile(
        "TelmoraSorvaneRss.xml", "<RSSFeeds><RSSLinks><Link>https://news.example/rss</Link>",
        [](CSorvane10App& app, const CMasterConfig::FileContext& files) { app.m_config.ReadRSSXML("", files); },
        [&out](CMainFrame& frame, const std::string& file) {
            frame.SelectView(ID_VIEW_RECEIVING);
            frame.SelectReceiveView(ID_RECEIVE_RSS);
            Settle();
            auto* rss = dynamic_cast<CRSSFeedsPageView*>(frame.ShownWindow());
            Check(rss != nullptr, "the RSS feeds page is its own window");
            if (rss == nullptr)
                return;
            CheckPageSays(*rss, file + " cannot be read: XML Error", "the page says the feed list cannot be read");
            Check(!rss->List().IsEnabled() && !rss->Grid().IsEnabled(), "the list and the grid take nothing");
            Screenshot(&frame, out / "rss-feeds-unreadable.png");
        });
}

// A spam-lists file that cannot be read: the attachments page and the routing page say so, and
// the attachments page's lists take nothing (its switches stay). The save after a change of the
// lists (an import) leaves it too.
void VisitUnreadableSpamLists(const fs::path& out)
{
    VisitUnreadableFile(
        "TelmoraSpamLists.xml", "<Sorvane><AttachmentList><GOOD type=\"pdf\"/></AttachmentList></Sorvane>",
        [](CSorvane10App& app, const CMasterConfig::FileContext& files) {
            app.m_config.LoadSpamListsXML("", files);
            app.m_config.m_bAttachmentListsChanged = 1;
        },
        [&out](CMainFrame& frame, const std::string& file) {
            const std::string says = file + " cannot be read (<AttachmentList> entry 1, <GOOD type=\"pdf\"/>";
            frame.SelectView(ID_VIEW_RECEIVING);
            frame.SelectReceiveView(ID_RECEIVE_ATTACHMENTS);
            Settle();
            if (auto* attachments = dynamic_cast<CViewSettingsReceiveAttachmentsView*>(frame.ShownWindow())) {
                CheckPageSays(*attachments, says, "the attachments page says the file cannot be read");
                Check(!attachments->Blacklist().IsEnabled() && !attachments->Whitelist().IsEnabled(),
                      "the type lists take nothing");
                Check(attachments->Grid().IsEnabled(), "the switches stay editable");
                Screenshot(&frame, out / "attachments-unreadable.png");
            } else {
                Check(false, "the attachments page is its own window");
            }
            frame.SelectReceiveView(ID_RECEIVE_ROUTING);
            Settle();
            if (auto* routing = dynamic_cast<CRoutingPageView*>(frame.ShownWindow())) {
                CheckPageSays(*routing, says, "the routing page says the file cannot be read");
                Screenshot(&frame, out / "routing-unreadable.png");
            } else {
                Check(false, "the routing page is its own window");
            }
        });
}

// Whether the list box shows entry `index` in red, as an entry its page marks.
bool ShowsMarked(CCustomListBox& box, int index)
{
    return box.List().GetItemTextColour(index) == wxColour(255, 0, 0);
}

// A spam-lists file with an entry that is no type: the attachments page shows it in red among
// the lists, which take edits, and names it above them. An edit typed as "tar.gz" is taken and
// marked, and the save refuses to write the lists; "*.PDF" is stored as "pdf", the marks go,
// and the save writes the lists.
void VisitSpamListsEntryThatIsNoType(const fs::path& out)
{
    consoletest::ConsoleApp fixture;
    MakeFixture(fixture.app);
    CMasterConfig& config = fixture.app.m_config;
    config.CheckUpdates = 0;
    const std::string file = fixture.app.m_strDataFolder + "TelmoraSpamLists.xml";
    const std::string lists =
        "<Sorvane><AttachmentList><GOOD TYPE=\"zip\"/><BAD TYPE=\"exe\"/><BAD TYPE=\"tar.gz\"/></AttachmentList></Sorvane>";
    testsupport::WriteFileText(file, lists);
    config.LoadSpamListsXML("", {fixture.app.m_logging, fixture.app.m_strProgramFolder});
    testsupport::TempDir etc;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    CMainFrame* frame = StartWithoutFolderChooser(fixture.app, prompt, launcher,
                                                  platform::RegistryStore(etc.Path() / "registry.ini"));
    Check(frame != nullptr, "the frame opens on lists with an entry that is no type");
    if (frame == nullptr)
        return;
    frame->SelectView(ID_VIEW_RECEIVING);
    frame->SelectReceiveView(ID_RECEIVE_ATTACHMENTS);
    Settle();
    auto* attachments = dynamic_cast<CViewSettingsReceiveAttachmentsView*>(frame->ShownWindow());
    Check(attachments != nullptr, "the attachments page is its own window");
    if (attachments != nullptr) {
        CCustomListBox& blacklist = attachments->Blacklist();
        CCustomListBox& whitelist = attachments->Whitelist();
        const std::string named = "Blacklist \"tar.gz\": a type is the text after the last dot of a file name, such as gz";
        Check(blacklist.IsEnabled() && whitelist.IsEnabled(), "the lists take edits");
        Check(ShowsMarked(blacklist, 1) && !ShowsMarked(blacklist, 0) && !ShowsMarked(whitelist, 0),
              "the entry that is no type is red, the types are not");
        CheckPageSays(*attachments, named, "the page names the entry and its mend");
        Screenshot(frame, out / "attachments-no-type.png");

        whitelist.Model().UserAdded("tar.gz");
        whitelist.SelectItem(-1);
        Settle();
        Check(config.m_goodTypes == std::vector<std::string>{"zip", "tar.gz"} && ShowsMarked(whitelist, 1),
              "an edit that is no type is taken and marked");
        CheckPageSays(*attachments, "Whitelist \"tar.gz\"", "the page names the edit too");
        Screenshot(frame, out / "attachments-no-type-edited.png");
        Check(!frame->SaveSettings(), "the save is refused");
        Check(!prompt.shown.empty() && prompt.shown.back().text.find(named) != std::string::npos,
              "the refusal names the entries");
        Check(testsupport::ReadFileText(file) == lists, "the lists are not written");

        whitelist.Model().UserRenamed(1, "*.PDF");
        blacklist.Model().UserRenamed(1, "gz");
        whitelist.SelectItem(-1);
        blacklist.SelectItem(-1);
        Settle();
        Check(whitelist.GetItemText(1) == "pdf" && config.m_goodTypes == std::vector<std::string>{"zip", "pdf"},
              "\"*.PDF\" is stored as pdf");
        Check(!ShowsMarked(whitelist, 1) && !ShowsMarked(blacklist, 1), "no entry is red once mended");
        Check(!PageSays(*attachments, "no file types"), "the page names no entry once mended");
        Screenshot(frame, out / "attachments-no-type-mended.png");
        Check(frame->SaveSettings(), "the save writes the mended lists");
        CMasterConfig reloaded;
        reloaded.m_strDataFolder = fixture.app.m_strDataFolder;
        Check(reloaded.LoadSpamListsXML("", {fixture.app.m_logging, fixture.app.m_strProgramFolder}) == 1 &&
                  reloaded.m_attachmentListsFault.empty() &&
                  reloaded.m_goodTypes == std::vector<std::string>{"zip", "pdf"} &&
                  reloaded.m_badTypes == std::vector<std::string>{"exe", "gz"},
              "the file holds the mended lists");
    }
    frame->Close(true);
    Settle();
}

// The RSS feeds page on feeds whose links carry passwords, under a window manager: each link
// shown masked and opened as stored, one typed anew, and a description typed anew; the save
// stores the links as stored and as typed, and the list shows the saved description. PNGs of the page with each link shown and opened, and after typing, land in `out`.
int Feeds(const fs::path& out)
{
    UseTemporarySystemRoot();
    fs::create_directories(out);
    testsupport::WindowManager windowManager;
    consoletest::ConsoleApp fixture;
    CMasterConfig& config = fixture.app.m_config;
    MakeFixture(fixture.app);
    AddPasswordFeeds(config);
    config.CheckUpdates = 0;  // no update servers in a test
    testsupport::TempDir etc;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    if (CMainFrame* frame = StartWithoutFolderChooser(fixture.app, prompt, launcher,
                                                      platform::RegistryStore(etc.Path() / "registry.ini"))) {
        SizeWindow(*frame, wxSize(1200, 600));  // wide enough for the links whole
        VisitPasswordFeeds(*frame, config, out);
        TypeFeedLink(*frame, config, out);
        TypeFeedDescription(*frame);
        Check(frame->SaveSettings(), "save");
        CheckFeedLinksSaved(fixture.app.m_strDataFolder);
        Check(config.m_feeds.at(1).Description == kTypedFeedDescription &&
                  ListedFeed(*frame, 1) == kTypedFeedDescription,
              "the saved description stays in the list, has " + ListedFeed(*frame, 1));
        Screenshot(frame, out / "rss-feed-description-saved.png");
        frame->Close(true);
        Settle();
    } else {
        Check(false, "the frame opens");
    }
    VisitUnreadableFeedList(out);
    VisitUnreadableSpamLists(out);
    VisitSpamListsEntryThatIsNoType(out);
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

// Every page, the receive pages and the mail list, under a window manager, on the sample
// configuration: with the window as it opened, or with its inside at `size` (in DIP). Each
// control can be reached, none lies under the tasks pane, no text or grid value is cut. PNGs of
// each land in `out`.
int Geometry(const fs::path& out, const std::optional<wxSize>& size)
{
    UseTemporarySystemRoot();
    fs::create_directories(out);
    testsupport::WindowManager windowManager;
    const std::unique_ptr<CSorvane10App> app = SampleConfigurationApp();
    testsupport::TempDir etc;
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    CMainFrame* started = StartWithoutFolderChooser(*app, prompt, launcher,
                                                    platform::RegistryStore(etc.Path() / "registry.ini"));
    Check(started != nullptr, "the frame opens");
    if (started == nullptr)
        return 1;
    CMainFrame& frame = *started;
    SizeWindow(frame, size);
    const std::function<void(const std::string&)> look = [&](const std::string& file) {
        CheckControlsReachable(frame);
        CheckFrameParts(frame, frame.ShownWindow()->GetName());
        Screenshot(&frame, out / file);
        OpenEveryEditor(*frame.ShownWindow());
    };
    for (const NavigationGroup& group : kNavigationGroups)
        for (int command : group.commands) {
            if (command == 0)
                break;
            frame.SelectView(command);
            look("page-" + std::to_string(command) + ".png");
        }
    for (int command = ID_RECEIVE_HEADER_FIELDS; command <= ID_RECEIVE_RSS; ++command) {
        frame.SelectView(ID_VIEW_RECEIVING);
        frame.SelectReceiveView(command);
        CheckReceiveToolbar(frame, frame.ShownWindow()->GetName());
        look("receive-" + std::to_string(command) + ".png");
    }
    LookAtNewFeed(frame, look);
    LookAtAccounts(frame, look);
    ShowSpooledMails(frame);
    look("mails.png");
    frame.Close(true);
    Settle();
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

// The rest of the run as `user`, README's service user: the real, effective and file-system
// ids are the user's, root's powers are gone, as with runuser. The saved user id stays root,
// so the end of the scope goes back to root to remove the test's folders. GTK, which refuses
// ids that differ, has opened the display before (main starts wx).
class AsUser {
public:
    explicit AsUser(const passwd& user) : m_groups(static_cast<size_t>(std::max(0, ::getgroups(0, nullptr))))
    {
        m_groups.resize(static_cast<size_t>(std::max(0, ::getgroups(static_cast<int>(m_groups.size()), m_groups.data()))));
        Check(::setgroups(0, nullptr) == 0 && ::setresgid(user.pw_gid, user.pw_gid, 0) == 0 &&
                  ::setresuid(user.pw_uid, user.pw_uid, 0) == 0,
              std::string("the run goes on as user ") + user.pw_name + ": " + std::strerror(errno));
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
    ~AsUser()
    {
        Check(::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0 && ::setgroups(m_groups.size(), m_groups.data()) == 0,
              "the run is root again");
    }

private:
    std::vector<gid_t> m_groups;
};

// Hands `folder` and everything in it to `user`, as README's "install -d -o sorvane" does, and
// opens the folders above it for passing through.
void HandOver(const fs::path& folder, const passwd& user)
{
    for (fs::path above = folder.parent_path(); above != above.root_path(); above = above.parent_path())
        fs::permissions(above, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    Check(::chown(folder.c_str(), user.pw_uid, user.pw_gid) == 0, "chown " + folder.string());
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        Check(::chown(entry.path().c_str(), user.pw_uid, user.pw_gid) == 0, "chown " + entry.path().string());
}

// A systemd machine below a temporary system root, its unit folder root's (0755) as on a real
// one. Returns the unit folder.
fs::path UseSystemdSystemRoot()
{
    static testsupport::TempDir root;
    fs::create_directories(root.Path() / "run/systemd/system");
    fs::create_directories(root.Path() / "etc/systemd/system");
    fs::permissions(root.Path() / "etc/systemd/system", fs::perms::owner_all | fs::perms::group_read |
                                                            fs::perms::group_exec | fs::perms::others_read |
                                                            fs::perms::others_exec);
    ::setenv("SORVANE_ROOT", root.Path().c_str(), 1);
    return root.Path() / "etc/systemd/system";
}

// Records every message; the one after Photograph also opens as the console opens it, a message
// box over the frame, which is saved with the screen as a PNG once it has the keyboard and then
// closed with the Return key.
class PhotographingPrompt : public consoletest::ScriptedPrompt {
public:
    void Photograph(wxTopLevelWindow& parent, fs::path file)
    {
        m_parent = &parent;
        m_file = std::move(file);
    }
    void Show(const std::string& text, PromptIcon icon) override
    {
        ScriptedPrompt::Show(text, icon);
        if (m_file.empty())
            return;
        wxTheApp->CallAfter([parent = m_parent, file = std::exchange(m_file, {})] {
            Check(WaitFor([parent] { return !parent->IsActive(); }), "the message box has the keyboard");
            Settle();
            consoletest::ScreenshotScreen(file);
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        WxPrompt(m_parent).Show(text, icon);
    }

private:
    wxTopLevelWindow* m_parent = nullptr;
    fs::path m_file;
};

// The spin control set as typing into it sets it: with the event its window hears.
void SetSpin(wxSpinCtrl& spin, int value)
{
    spin.SetValue(value);
    wxSpinEvent changed(wxEVT_SPINCTRL, spin.GetId());
    changed.SetEventObject(&spin);
    changed.SetPosition(value);
    spin.HandleWindowEvent(changed);
}

// A wrapped text without its line breaks and blanks: its lines break at blanks, after a folder
// path's slashes, or inside a name wider than a line.
wxString Unbroken(wxString lines)
{
    lines.Replace("\n", "");
    lines.Replace(" ", "");
    return lines;
}

// The scheduler page's warning is shown with `text`, whole and in sight at the page's top.
void CheckWriteLimitShown(CMainFrame& frame, const std::string& text)
{
    auto* page = dynamic_cast<wxScrolledWindow*>(frame.ShownWindow());
    wxWindow* limit = page != nullptr ? wxWindow::FindWindowByName("writeLimit", page) : nullptr;
    Check(limit != nullptr && limit->IsShown(), "the scheduler page shows why the task cannot be saved");
    if (limit == nullptr)
        return;
    Check(Unbroken(limit->GetLabel()) == Unbroken(wxString::FromUTF8(text)),
          "the warning reads \"" + text + "\", not \"" + limit->GetLabel().utf8_string() + "\"");
    const wxRect rect = UnscrolledRect(*page, *limit);
    const wxRect visible = VisiblePageArea(frame, *page);
    Check(visible.Contains(rect), wxString::Format("the warning at %d,%d size %d x %d lies outside the visible area "
                                                   "%d,%d %d x %d",
                                                   rect.x, rect.y, rect.width, rect.height, visible.x, visible.y,
                                                   visible.width, visible.height)
                                      .utf8_string());
}

// The tasks pane's status line shows `text` whole: every line of it inside the pane.
void CheckStatusWhole(CMainFrame& frame, const std::string& text)
{
    CSorvaneTasksPane& pane = frame.TasksPane();
    wxWindow* status = wxWindow::FindWindowByName("status", &pane);
    Check(status != nullptr && status->IsShownOnScreen(), "the tasks pane shows a status text");
    if (status == nullptr)
        return;
    Check(Unbroken(status->GetLabel()) == Unbroken(wxString::FromUTF8(text)),
          "the status line reads \"" + text + "\", not \"" + status->GetLabel().utf8_string() + "\"");
    CheckTextWhole(*status, "tasks pane");
    const wxRect inside(pane.ClientToScreen(wxPoint(0, 0)), pane.GetClientSize());
    const wxRect shown(status->GetScreenPosition(), status->GetSize());
    Check(shown.GetLeft() >= inside.GetLeft() && shown.GetRight() <= inside.GetRight(),
          wxString::Format("the status text (x %d to %d) lies inside the tasks pane (x %d to %d)", shown.GetLeft(),
                           shown.GetRight(), inside.GetLeft(), inside.GetRight())
              .utf8_string());
}

// The console as README's service user ("nobody") on the sample configuration, on a systemd
// machine whose unit folder that user may not write, under a window manager, with the window as
// it opened or its inside at `size` (in DIP), the run-as user set. The start tells that the
// console's settings are limited, and in the status line that the registry store cannot be
// written (its folder is root's); the scheduler page says why the task cannot be saved, whole
// and in sight. A save after a change of the repetition's duration says so in a message box,
// and the status line says it too, whole, above the registry store's line; the save writes the
// other settings and leaves the configuration modified and the typed value on the page. PNGs of
// the page before and after, and of the message box, land in `out`.
int SchedulerLimits(const fs::path& out, const std::optional<wxSize>& size)
{
    const passwd* found = ::getpwnam("nobody");
    Check(found != nullptr, "the user nobody exists");
    if (found == nullptr)
        return 1;
    const passwd user = *found;
    const fs::path unitFolder = UseSystemdSystemRoot();
    const std::string dataFolder = PlaceSampleConfiguration();
    HandOver(dataFolder, user);
    testsupport::TempDir home;  // the console keeps its window's state there
    // The display's key, for what opens a connection of its own (the input simulator).
    if (const char* key = std::getenv("XAUTHORITY"))
        fs::copy_file(key, home.Path() / ".Xauthority");
    HandOver(home.Path(), user);
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XAUTHORITY", (home.Path() / ".Xauthority").c_str(), 1);
    fs::create_directories(out);
    HandOver(out, user);
    testsupport::WindowManager windowManager;
    {
        const AsUser asUser(user);
        const std::unique_ptr<CSorvane10App> app = SampleConfigurationApp(dataFolder);
        app->m_config.TaskUser = user.pw_name;  // a save then tries to write the task's files
        PhotographingPrompt prompt;
        consoletest::RecordingLauncher launcher;
        const platform::RegistryStore store;
        CMainFrame* started = StartWithoutFolderChooser(*app, prompt, launcher, store);
        Check(!prompt.shown.empty() && prompt.shown[0].text.starts_with("Currently logged on user has no administrator"),
              "the start tells a user who may not write the task that the console's settings are limited");
        Check(started != nullptr, "the frame opens");
        if (started == nullptr)
            return 1;
        CMainFrame& frame = *started;
        SizeWindow(frame, size);
        const std::string storeLine = PageText(string_id::kRegistryStoreNotWritten,
                                               {store.File().string(), "mkdir(" + store.File().parent_path().string() +
                                                                           "): " + std::strerror(EACCES)});
        CheckStatusWhole(frame, storeLine);
        Screenshot(&frame, out / "registry-store-not-written.png");
        frame.SelectView(ID_VIEW_SCHEDULER);
        CheckControlsReachable(frame);
        const std::string limit = PageText(string_id::kTaskUserMayNotWrite,
                                           {"user 'nobody' cannot write " + unitFolder.string() + ": " +
                                            std::strerror(EACCES)});
        CheckWriteLimitShown(frame, limit);
        Screenshot(&frame, out / "scheduler-limit.png");

        auto* hours = dynamic_cast<wxSpinCtrl*>(wxWindow::FindWindowByName("durationHours", frame.ShownWindow()));
        Check(hours != nullptr, "the scheduler page shows the duration's hours");
        if (hours == nullptr)
            return 1;
        SetSpin(*hours, 23);
        Check(app->m_config.m_bModified == 1, "the duration's change marks the configuration modified");
        const fs::path rssFile = dataFolder + "TelmoraSorvaneRss.xml";
        Check(!fs::exists(rssFile), "nothing has written the RSS list yet");
        const size_t before = prompt.shown.size();
        prompt.Photograph(frame, out / "scheduler-save-failed.png");
        Check(!frame.SaveSettings(), "a save whose task was not written is not told as a success");
        const std::string notSaved = platform::LoadString(string_id::kTaskNotSaved);
        const std::string notSavedStart = notSaved.substr(0, notSaved.find("%1"));
        Check(prompt.shown.size() == before + 1 && prompt.shown.back().text.starts_with(notSavedStart) &&
                  prompt.shown.back().text.ends_with(limit),
              "a message box says that the task was not saved, why, and what to do instead");
        const std::string& box = prompt.shown.back().text;
        const std::string reason = box.substr(notSavedStart.size(), box.find('\n') - notSavedStart.size());
        Check(reason.starts_with((unitFolder / "sorvane10.service").string() + " cannot be written: open(" +
                                 unitFolder.string() + "/"),
              "the task's file cannot be written: " + reason);
        Check(hours->GetValue() == 23, "the page keeps the duration as typed");
        Check(app->m_config.m_bModified == 1, "the configuration stays modified, so closing asks again");
        Check(fs::exists(rssFile), "the other settings were written");
        Check(fs::is_empty(unitFolder), "nothing was written into the unit folder");
        WaitForLayout(frame);
        CheckWriteLimitShown(frame, limit);
        CheckStatusWhole(frame, PageText(string_id::kTaskNotSaved, {reason}) + "\n\n" + storeLine);
        Screenshot(&frame, out / "scheduler-after-failed-save.png");
        frame.Close(true);  // the question on closing is answered No
        Settle();
        // The console's window state goes to the user's home while the user and the home are there.
        delete wxConfigBase::Set(nullptr);
    }
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

// The logins Dovecot logged for `user`, once it logged at least `expected` (its log process
// writes them a moment after the login).
size_t MailboxLogins(const testsupport::DovecotServer& dovecot, const std::string& user, size_t expected)
{
    const auto count = [&] {
        const std::string text = dovecot.LogText();
        const std::string login = "Login: user=<" + user + ">";
        size_t logins = 0;
        for (size_t at = text.find(login); at != std::string::npos; at = text.find(login, at + 1))
            ++logins;
        return logins;
    };
    (void)WaitFor([&] { return count() >= expected; });
    return count();
}

// Opens the mail list's menu with `open` (a right click or the Menu key) and picks its item
// `item` by keyboard once GTK shows it and has its keyboard (Home first: a menu opened by a key
// has its first item selected already, one opened by the mouse has none), then waits until
// `done` holds (the action ran); false when no menu opened. The keys go from inside the menu's
// own loop, which runs until the menu closes.
bool ChooseMailAction(wxDataViewCtrl& grid, const std::function<void()>& open, int item,
                      const std::function<bool()>& done)
{
    bool opened = false;
    const auto onOpen = [&](wxMenuEvent& event) {
        opened = true;
        grid.CallAfter([item] {
            Settle();
            wxUIActionSimulator simulator;
            simulator.Char(WXK_HOME);
            for (int step = 0; step < item; ++step)
                simulator.Char(WXK_DOWN);
            simulator.Char(WXK_RETURN);
        });
        event.Skip();
    };
    grid.Bind(wxEVT_MENU_OPEN, onOpen);
    open();
    (void)WaitFor([&] { return opened && done(); });
    grid.Unbind(wxEVT_MENU_OPEN, onOpen);
    return opened;
}

unsigned int RowCount(CReportPageView& view)
{
    return dynamic_cast<wxDataViewIndexListModel&>(*view.Grid().GetModel()).GetCount();
}

// The row shown at the top of the list (the list sorts its rows, so this is not the model's
// first row; an action may move its row in the model, not on the screen).
wxDataViewItem FirstRowOnScreen(CReportPageView& view)
{
    wxDataViewCtrl& grid = view.Grid();
    auto& rows = dynamic_cast<wxDataViewIndexListModel&>(*grid.GetModel());
    wxDataViewItem top = rows.GetItem(0);
    for (unsigned int row = 1; row < rows.GetCount(); ++row)
        if (grid.GetItemRect(rows.GetItem(row)).y < grid.GetItemRect(top).y)
            top = rows.GetItem(row);
    return top;
}

// Right click on the first row of the list.
void RightClickFirstRow(CReportPageView& view)
{
    wxDataViewCtrl& grid = view.Grid();
    const wxRect rect = grid.GetItemRect(FirstRowOnScreen(view));
    wxWindow& area = *grid.GetMainWindow();
    // Inside the list's visible width also when a kept layout makes the row wider.
    const int x = rect.x + std::min(rect.width, area.GetClientSize().x) / 2;
    consoletest::SendClick(area, wxPoint(x, rect.y + rect.height / 2), wxMOUSE_BTN_RIGHT);
}

// The first row selected and focused, then the keyboard's Menu key, pressed and released.
void MenuKeyOnFirstRow(CReportPageView& view)
{
    wxDataViewCtrl& grid = view.Grid();
    const wxDataViewItem first = FirstRowOnScreen(view);
    grid.UnselectAll();
    grid.Select(first);
    grid.SetCurrentItem(first);
    grid.SetFocus();
    Settle();
    wxUIActionSimulator().Char(WXK_MENU);  // GTK's Menu key
}

// A live mailbox behind the list: showing it reads the mailbox once, saves and other frame
// actions redraw without a new session; the rows' menu opens by right click and by the Menu
// key with ids wx accepts (any assertion fails the run), and its Pull, Deliver and Delete run.
int MailList()
{
    UseTemporarySystemRoot();
    testsupport::DovecotServer dovecot{{{"sales", "secret"}}};
    testsupport::SmtpSink sink;
    for (const char* subject : {"one", "two", "three"})
        dovecot.DropMail("sales", "From: anna@example.test\r\nTo: sales@example.test\r\nSubject: " +
                                      std::string(subject) + "\r\n\r\nbody\r\n");
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    MakeFixture(app);
    app.m_config.CheckUpdates = 0;
    CAccounts& account = *app.m_config.m_accounts.front();
    account.m_POPHOST = "127.0.0.1";
    account.servertype = ServerTypePop3;
    account.port = dovecot.Pop3Port();
    account.m_UID = "sales";
    account.m_PWD = "secret";
    account.timeout = 10;
    account.leavemail = 1;
    app.m_config.m_smtpServers.front().Port = sink.Port();
    testsupport::TempDir etc;
    platform::RegistryStore registry(etc.Path() / "registry.ini");
    (void)registry.CreateKey(kProgramRegistryKey);
    consoletest::ScriptedPrompt prompt;
    prompt.answers = {true, true, true, true, true, true};
    consoletest::RecordingLauncher launcher;
    CMainFrame* started = StartWithoutFolderChooser(app, prompt, launcher, registry);
    Check(started != nullptr, "the frame opens");
    if (started == nullptr)
        return 1;
    CMainFrame& frame = *started;
    Settle();
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST);
    Settle();
    auto* view = dynamic_cast<CReportPageView*>(frame.ShownWindow());
    Check(view != nullptr && RowCount(*view) == 3, "the mail list shows the mailbox's three mails");
    if (view == nullptr || RowCount(*view) != 3)
        return 1;
    Check(MailboxLogins(dovecot, "sales", 1) == 1, "showing the list logs in once");
    Check(frame.SaveSettings() && frame.SaveSettings(), "save twice");
    frame.SelectReceiveView(ID_RECEIVE_LIMITS);  // a frame action that stays on the list
    frame.OnAccountTask(ID_ACCOUNT_TASK_FIRST);
    // Saving and redrawing before it read no mailbox: only the choice logged in again.
    Check(MailboxLogins(dovecot, "sales", 2) == 2, "saving and redrawing read no mailbox, choosing the account again does");

    const fs::path spool = account.datadir;
    const auto spoolFiles = [&spool] {
        return std::distance(fs::directory_iterator(spool), fs::directory_iterator());
    };
    // Each way of opening the menu runs the three actions: Pull stores the first row's mail in
    // the spool folder, Deliver hands it to the SMTP server, Delete takes its row off the list.
    const std::pair<const char*, std::function<void()>> openers[] = {
        {"a right click", [&] { RightClickFirstRow(*view); }}, {"the Menu key", [&] { MenuKeyOnFirstRow(*view); }}};
    for (const auto& [how, open] : openers) {
        const std::string by = std::string(" (") + how + ")";
        const auto files = spoolFiles();
        const size_t delivered = sink.Mails().size();
        const unsigned int rows = RowCount(*view);
        const auto pulled = [&] { return spoolFiles() == files + 1; };
        Check(ChooseMailAction(view->Grid(), open, 0, pulled), how + std::string(" opens the menu"));
        Check(pulled(), "Pull stores the mail in the spool folder" + by);
        const auto handed = [&] { return sink.Mails().size() == delivered + 1; };
        Check(ChooseMailAction(view->Grid(), open, 1, handed), "the menu opens again" + by);
        Check(handed(), "Deliver hands the mail to the SMTP server" + by);
        const auto gone = [&] { return RowCount(*view) + 1 == rows; };
        Check(ChooseMailAction(view->Grid(), open, 2, gone), "the menu opens a third time" + by);
        Check(gone(), "Delete takes the row off the list" + by);
    }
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

// The set-up wizard a first start shows, laid out; null (a failed check) when there is none.
wxWizard* ShownWizard()
{
    wxWizard* wizard = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if ((wizard = dynamic_cast<wxWizard*>(window)) != nullptr)
            break;
    Check(wizard != nullptr, "a first start shows the set-up wizard");
    if (wizard != nullptr)
        Settle();
    return wizard;
}

// A German first start checks the texts of the wizard and of the console as well.
bool g_german = false;

// The wizard's own buttons in German.
void CheckWizardButtons(wxWizard& wizard, const char* forward)
{
    const struct {
        int id;
        const char* text;
    } buttons[] = {{wxID_BACKWARD, "< &Zurück"}, {wxID_FORWARD, forward}, {wxID_CANCEL, "Ab&brechen"}};
    for (const auto& button : buttons) {
        const wxWindow* window = wizard.FindWindow(button.id);
        const std::string shown = window != nullptr ? window->GetLabel().utf8_string() : "(none)";
        Check(shown == button.text, std::string("the wizard's button reads ") + button.text + ", not " + shown);
    }
}

// A sentence of the page shown whole: its text is the string's, and it has the room it needs.
void CheckWholeSentence(wxWindow& page, int textId)
{
    const wxStaticText* sentence = nullptr;
    for (wxWindow* child : page.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child); text != nullptr && text->GetLabelText().StartsWith(WxText(textId).BeforeFirst(' ')))
            sentence = text;
    Check(sentence != nullptr, "the page shows string " + std::to_string(textId));
    if (sentence == nullptr)
        return;
    wxString shown = sentence->GetLabelText();
    shown.Replace("\n", " ");
    wxString expected = WxText(textId);
    expected.Replace("\n", " ");
    Check(shown == expected, "the sentence is whole: " + shown.utf8_string());
    const wxRect area(page.GetClientSize());
    Check(sentence->GetSize().x >= sentence->GetBestSize().x && area.Contains(sentence->GetRect()),
          wxString::Format("the sentence has the room it needs: %s (%dx%d of %dx%d, page %dx%d)", shown,
                           sentence->GetSize().x, sentence->GetSize().y, sentence->GetBestSize().x,
                           sentence->GetBestSize().y, area.width, area.height)
              .utf8_string());
}

// Walks the wizard of a first start page by page: each page's checks gate Next or Finish.
void DriveWizard(const fs::path& out)
{
    wxWizard* wizard = ShownWizard();
    if (wizard == nullptr)
        return;
    wxWindow& forward = *wizard->FindWindow(wxID_FORWARD);
    Check(forward.IsEnabled(), "welcome page: Next");
    Screenshot(wizard, out / "wizard-welcome.png");
    Press(forward);
    SetWizardFields(*wizard, {{"smtpserver", "smtp.example.com"}, {"port", "70000"}});
    Check(!forward.IsEnabled(), "port 70000 keeps Next disabled");
    SetWizardFields(*wizard, {{"port", "587"}});
    Check(forward.IsEnabled(), "port 587 enables Next");
    if (g_german) {
        CheckWizardButtons(*wizard, "&Weiter >");
        CheckWholeSentence(*wizard->GetCurrentPage(), string_id::kWizardSmtpIntro);
    }
    Screenshot(wizard, out / "wizard-smtp.png");
    Press(forward);
    Check(!forward.IsEnabled(), "the preset postmaster@ keeps Next disabled");
    SetWizardFields(*wizard, {{"postmaster", "pm@example.com"}});
    Check(forward.IsEnabled(), "a postmaster address enables Next");
    Screenshot(wizard, out / "wizard-postmaster.png");
    Press(forward);
    Check(wxWindow::FindWindowByLabel(WxText(265), wizard->GetCurrentPage()) != nullptr,
          "the account page names its account information");
    wxWindow& test = *wxWindow::FindWindowByName("connectiontest", wizard);
    Settle();  // the wizard sets the page's buttons after the page change, later on a busy machine
    Check(!forward.IsEnabled() && !test.IsEnabled(), "an empty account disables Finish and the test");
    SetWizardFields(*wizard, {{"name", "sales"}, {"destination", "sales@example.com"}, {"server", "mail.example.com"},
                              {"user", "sales"}, {"password", "pw"}});
    Check(forward.IsEnabled() && test.IsEnabled(), "a complete account enables Finish and the test");
    if (g_german)
        CheckWizardButtons(*wizard, "&Fertigstellen");
    Screenshot(wizard, out / "wizard-account.png");
    Press(forward);
}

// The console after a German first start: the message boxes' buttons, the tasks pane's date and
// the scheduler's date fields.
void CheckGermanConsole(CMainFrame& frame)
{
    QuestionDialog question(&frame, "?", "Telmora Sorvane", wxART_QUESTION);
    const auto button = [&question](int id) {
        wxString label = question.FindWindow(id)->GetLabel();
        label.Replace("_", "");  // GTK's mnemonic mark
        label.Replace("&", "");
        return label;
    };
    Check(button(wxID_YES) == "Ja" && button(wxID_NO) == "Nein",
          "a question's buttons read Ja and Nein, not " + button(wxID_YES).utf8_string());
    const wxDateTime today = wxDateTime::Today();
    const wxString date = wxString::Format("%02d.%02d.%04d", today.GetDay(), today.GetMonth() + 1, today.GetYear());
    Check(wxWindow::FindWindowByLabel(date, &frame) != nullptr, "the tasks pane's date reads " + date.utf8_string());
    frame.SelectView(ID_VIEW_SCHEDULER);
    Settle();
    CheckDateFields(*frame.ShownWindow());
}

int FirstStart(const fs::path& out)
{
    fs::create_directories(out);
    UseTemporarySystemRoot();
    DriveTaskDialogs(out);
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    app.m_config.CheckUpdates = 0;  // no update servers in a test
    app.m_config.m_bModified = 0;
    consoletest::ScriptedPrompt prompt;  // No to the import offer and to saving at closing
    consoletest::RecordingLauncher launcher;
    testsupport::TempDir etc;
    wxTheApp->CallAfter([&out] { DriveWizard(out); });
    CMainFrame* started =
        StartWithoutFolderChooser(app, prompt, launcher, platform::RegistryStore(etc.Path() / "registry.ini"));
    Check(started != nullptr, "the frame opens after the wizard");
    const CAccounts* account = app.m_config.FindAccountByName("sales");
    Check(account != nullptr && account->dest == "sales@example.com" && account->m_POPHOST == "mail.example.com",
          "the wizard's account is in the configuration");
    Check(!app.m_config.m_smtpServers.empty() && app.m_config.m_smtpServers.back().Host == "smtp.example.com" &&
              app.m_config.m_smtpServers.back().Port == 587 &&
              app.m_config.m_smtpServers.back().Postmaster == "pm@example.com",
          "the wizard's SMTP server is in the configuration");
    Check(app.m_config.m_bModified == 1, "the finished wizard marks the configuration modified");
    Check(fs::exists(platform::UnderRoot("/etc/cron.d/sorvane10")), "the first start created the scheduled task");
    const CAccounts* first = app.m_config.m_accounts.empty() ? nullptr : app.m_config.m_accounts.front().get();
    Check(first != nullptr && first->m_nSmtpServer == 0, "the wizard's account sends through the wizard's server");
    if (g_german && started != nullptr)
        CheckGermanConsole(*started);
    if (started != nullptr)
        started->Close(true);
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
        Check(dialog != nullptr, std::string("a ") + typeid(D).name() + " is shown modally");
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
// handles it. Should the click get lost under Xvfb, the button is pressed half a minute later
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
        consoletest::SendClick(window, consoletest::CentreOf(window));
        timer.StartOnce(30000);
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
        Check(consoletest::ClickAt(tree, wxPoint(text.x + text.width / 2, text.y + text.height / 2),
                                   [&tree, sales] { return tree.GetSelection() == sales; }),
              "a click selects the entry");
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
        const auto checked = [&dialog](std::vector<std::string> texts) {
            return [&dialog, texts = std::move(texts)] { return dialog.Model().CheckedTexts() == texts; };
        };
        Check(consoletest::ClickCentre(dialog.SelectAllButton(), checked({"sales@example.com", "Office", "a", "b"})),
              "Select all checks every entry and member");
        Check(tree.GetItemState(tree.FindItem("b")) == CheckedImage, "a checked member shows its check box checked");
        Check(consoletest::ClickCentre(dialog.SelectAllButton(), checked({})), "Select all again clears every entry");
        const auto shownChecked = [&tree](const wxTreeItemId& item) {
            return [&tree, item] { return tree.GetItemState(item) == CheckedImage; };
        };
        const wxTreeItemId group = tree.FindItem("Office");
        tree.Expand(group);
        Settle();
        Check(consoletest::ClickAt(tree, CheckBoxPoint(tree, group), shownChecked(group)),
              "a click on Office's check box checks it");
        const wxTreeItemId a = tree.FindItem("a");
        Check(consoletest::ClickAt(tree, CheckBoxPoint(tree, a), shownChecked(a)), "a click on a's check box checks it");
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
        const consoletest::Heard pressed(dialog.SelectAllButton(), wxEVT_BUTTON);
        Check(consoletest::ClickCentre(dialog.SelectAllButton(), std::cref(pressed)),  // nothing to check
              "Select all on an empty tree is pressed");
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

// Closing with a change unsaved asks whether to save it, and only Yes or No answer it: Escape,
// the window manager's close key and a close request leave the question and the console open with
// the change. Yes saves and closes, No closes without saving.
int Closing()
{
    UseTemporarySystemRoot();
    testsupport::WindowManager windowManager;
    for (const int answer : {wxID_YES, wxID_NO}) {
        const std::string by = answer == wxID_YES ? " (Yes)" : " (No)";
        consoletest::ConsoleApp fixture;
        CSorvane10App& app = fixture.app;
        MakeFixture(app);
        app.m_config.CheckUpdates = 0;  // no update servers in a test
        testsupport::TempDir etc;
        WxPrompt prompt;
        consoletest::RecordingLauncher launcher;
        CMainFrame* frame = StartWithoutFolderChooser(app, prompt, launcher, platform::RegistryStore(etc.Path() / "registry.ini"));
        Check(frame != nullptr, "the frame opens" + by);
        if (frame == nullptr)
            return 1;
        prompt.SetParent(frame);
        frame->SelectView(ID_VIEW_ARCHIVING);
        wxPropertyGrid* archiving = FindGrid(*frame->ShownWindow());
        Check(archiving != nullptr, "the archiving page has its grid" + by);
        if (archiving == nullptr)
            return 1;
        archiving->ChangePropertyValue("archiveDelete", DeleteAfterArchiving);
        Check(app.m_config.m_bModified == 1, "the edit marks the configuration modified" + by);

        bool asked = false;
        ClosingClick closing;
        WhenShown<QuestionDialog>([&](QuestionDialog& question) {
            asked = wxWindow::FindWindowByLabel(WxText(string_id::kSaveQuestion), &question) != nullptr;
            Check(WaitFor([&question] { return question.IsActive(); }), "the question has the keyboard" + by);
            {
                const consoletest::Heard escape(question, wxEVT_CHAR_HOOK);
                Check(consoletest::PressKey(WXK_ESCAPE, std::cref(escape)), "Escape reaches the question" + by);
            }
            if (question.IsActive()) {
                // The window manager takes the key and asks the question to close.
                const consoletest::Heard closeRequest(question, wxEVT_CLOSE_WINDOW);
                Check(consoletest::PressKey(WXK_F4, std::cref(closeRequest), wxMOD_ALT),
                      "the window manager's close key reaches the question" + by);
            }
            (void)question.Close();  // as the title bar's close button asks
            Settle();
            Check(question.IsModal() && question.IsShown(), "Escape and a close request leave the question open" + by);
            Check(frame->IsShown() && app.m_config.m_bModified == 1, "the console stays open with the change" + by);
            closing.Click(question, answer);
        });
        frame->Close();
        closing.Done();
        Check(asked, "closing with a change asks whether to save it" + by);
        const bool saved = fs::exists(app.m_strDataFolder + "TelmoraSorvane.xml");
        Check(saved == (answer == wxID_YES) && app.m_config.m_bModified == (answer == wxID_YES ? 0 : 1),
              "Yes saves the change, No leaves it unsaved" + by);
        Check(WaitFor([] { return wxTopLevelWindows.empty(); }), "the console closed" + by);
    }
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

int ScreenCheck(bool expectWarning)
{
    consoletest::ConsoleApp fixture;
    MakeFixture(fixture.app);
    fixture.app.m_config.CheckUpdates = 0;  // no update servers in a test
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

// The peers of a first start that ends in a working configuration: an SMTP sink and a Dovecot
// mailbox "sales" holding two mails. The wizard has no port for the mailbox, so Dovecot
// listens on the protocols' own ports; clients trust the test CA, whose certificate Dovecot's
// TLS ports present for 127.0.0.1.
struct FirstStartPeers {
    FirstStartPeers() : dovecot({{"sales", "secret"}}, nullptr, testsupport::DovecotPorts::Standard)
    {
        for (size_t index = 0; index < 2; ++index) {
            mails.push_back(MailFixtures()[index].bytes);
            dovecot.DropMail("sales", mails.back());
        }
    }
    testsupport::TrustScope trust{testsupport::TestCertificateAuthority::Shared().CaFile()};
    testsupport::SmtpSink sink;  // started first: a sink that fails leaves no Dovecot behind
    testsupport::DovecotServer dovecot;
    std::vector<std::string> mails;
};

void ChooseWizardItem(wxWindow& wizard, const char* name, int item)
{
    auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(name, &wizard));
    choice->SetSelection(item);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(chosen);
    Settle();
}

// Next for the page shown, checked to lie below the page as on the first one: a wizard that
// lost its page area lays its buttons over the page.
void NextWizardPage(wxWizard& wizard, wxWindow& forward)
{
    Press(forward);
    Check(forward.GetPosition().y >= wizard.GetCurrentPage()->GetRect().GetBottom(),
          "the wizard's buttons lie below the page, at y " + std::to_string(forward.GetPosition().y));
}

// Enters the peers into the wizard as a new admin would, tests the mailbox login and finishes.
void DriveWizardToPeers(const FirstStartPeers& peers, int protocol, consoletest::ScriptedPrompt& prompt,
                        const fs::path& out)
{
    wxWizard* wizard = ShownWizard();
    if (wizard == nullptr)
        return;
    wxWindow& forward = *wizard->FindWindow(wxID_FORWARD);
    NextWizardPage(*wizard, forward);
    const std::string sinkPort = std::to_string(peers.sink.Port());
    SetWizardFields(*wizard, {{"smtpserver", "127.0.0.1"}, {"port", sinkPort.c_str()}});
    NextWizardPage(*wizard, forward);
    SetWizardFields(*wizard, {{"postmaster", "postmaster@example.test"}});
    NextWizardPage(*wizard, forward);
    SetWizardFields(*wizard, {{"name", "sales"}, {"destination", "inbox@example.test"},
                              {"server", "127.0.0.1"}, {"user", "sales"}, {"password", "secret"}});
    ChooseWizardItem(*wizard, "protocol", protocol);
    Press(*wxWindow::FindWindowByName("connectiontest", wizard));
    Check(!prompt.shown.empty() && prompt.shown.back().text == platform::LoadString(string_id::kSuccessful),
          "the connection test logs in to the real mailbox: " +
              (prompt.shown.empty() ? std::string("no message") : prompt.shown.back().text));
    Screenshot(wizard, out / ("wizard-account-" + std::to_string(protocol) + ".png"));
    Check(forward.IsEnabled(), "the account enables Finish");
    Press(forward);
}

// A first start walked through to a working configuration: the wizard gets the real peers, the
// console saves at closing, and sorvane10's batch run on the data folder it wrote carries both
// mails to the sink byte for byte, taking them off the mailbox unless the account keeps them.
int FirstStartRun(const fs::path& out, int protocol)
{
    fs::create_directories(out);
    apptest::SorvaneRoot root;  // the console and the batch run share it
    fs::create_directories(fs::path(root.Root()) / "etc/cron.d");
    ::setenv("SORVANE_ROOT", root.Root().c_str(), 1);
    FirstStartPeers peers;
    DriveTaskDialogs(out);

    // The data folder as start-up chooses it on a machine without a configuration.
    const std::string dataFolder = ChooseDataFolder(ReadDataFolderFromRegistry()).folder;
    Check(CreateDataFolder(dataFolder).Ok(), "the data folder is created");
    CSorvane10App app(dataFolder);
    app.ApplyConfiguration();
    app.m_config.CheckUpdates = 0;  // no update servers in a test
    consoletest::ScriptedPrompt prompt;
    prompt.answers = {false, true};  // No to the import offer, Yes to saving at closing
    consoletest::RecordingLauncher launcher;
    wxTheApp->CallAfter([&] { DriveWizardToPeers(peers, protocol, prompt, out); });
    CMainFrame* started = StartWithoutFolderChooser(app, prompt, launcher, platform::RegistryStore());
    Check(started != nullptr, "the frame opens after the wizard");
    if (started == nullptr)
        return 1;
    Settle();
    started->Close(true);
    Settle();
    Check(app.m_config.m_bModified == 0, "closing saved the wizard's configuration");
    const CAccounts* account = app.m_config.FindAccountByName("sales");
    Check(account != nullptr, "the wizard's account is in the configuration");
    if (account == nullptr)
        return 1;

    const apptest::ProcessResult run = root.Run({});
    Check(run.exitCode == 0, "the batch run ends 0: " + run.err);
    std::vector<std::string> delivered;
    for (const testsupport::RecordedMail& mail : peers.sink.Mails()) {
        Check(mail.recipients == std::vector<std::string>{"inbox@example.test"},
              "a mail goes to the account's destination");
        delivered.push_back(mail.content);
    }
    std::vector<std::string> sent = peers.mails;
    std::sort(sent.begin(), sent.end());
    std::sort(delivered.begin(), delivered.end());
    Check(delivered == sent, "both mails reach the SMTP server byte for byte (" + std::to_string(delivered.size()) +
                                 " delivered); receive log: " + root.LogText(LogKindReceive) +
                                 " send log: " + root.LogText(LogKindSend));
    const size_t left = account->leavemail != 0 ? sent.size() : 0;
    Check(peers.dovecot.MailCount("sales") == left,
          "the mailbox holds " + std::to_string(left) + " mails after the run, as the account says");
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

// The protocol by its name in the wizard's list; a peer that cannot start fails the check.
int FirstStartRun(const fs::path& out, const std::string& protocolName)
{
    const std::vector<std::string> protocols{"POP3", "IMAP", "SPOP3", "SIMAP"};
    const auto found = std::find(protocols.begin(), protocols.end(), protocolName);
    if (found == protocols.end())
        return 2;
    try {
        return FirstStartRun(out, static_cast<int>(found - protocols.begin()));
    } catch (const std::exception& error) {
        Check(false, std::string("the peers run: ") + error.what());
        return 1;
    }
}
}  // namespace

// A main configuration file that cannot be parsed: start-up moves it to a backup, and the
// console's message names the load error, the file and the backup; no set-up wizard follows.
int BrokenConfiguration()
{
    UseTemporarySystemRoot();
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    const std::string mainFile = app.m_strDataFolder + "TelmoraSorvane.xml";
    testsupport::WriteFileText(mainFile, "<sorvan><Accounts><broken");
    app.LoadConfiguration();
    app.m_config.CheckUpdates = 0;  // no update servers in a test
    const std::string backup = app.m_strConfigBackup;
    Check(!backup.empty() && fs::exists(backup) && !fs::exists(mainFile), "the broken file was moved to its backup");
    consoletest::ScriptedPrompt prompt;
    consoletest::RecordingLauncher launcher;
    testsupport::TempDir etc;
    CMainFrame* started =
        StartWithoutFolderChooser(app, prompt, launcher, platform::RegistryStore(etc.Path() / "registry.ini"));
    Check(started != nullptr, "the frame opens after the message");
    const std::string expected =
        app.m_config.m_strLoadError + "\nconfig file '" + mainFile + "' renamed to '" + backup + "'";
    Check(std::any_of(prompt.shown.begin(), prompt.shown.end(),
                      [&](const consoletest::ScriptedPrompt::Message& shown) { return shown.text == expected; }),
          "the message names the load error, the file and its backup: " + expected);
    Check(!app.m_config.m_strLoadError.empty(), "the message starts with the load error");
    Check(prompt.asked.empty() && app.m_config.m_accounts.empty(), "no import offer and no wizard");
    if (started != nullptr)
        started->Close(true);
    Settle();
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

// True while a process started by this one runs or waits to be collected.
bool HasChildProcess()
{
    const std::string parent = std::to_string(::getpid());
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        // /proc/<pid>/stat: "pid (name) state ppid ...", the name may hold blanks and brackets.
        const std::string stat = testsupport::ReadFileText(entry.path() / "stat");
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd != std::string::npos && stat.compare(nameEnd + 4, parent.size() + 1, parent + " ") == 0)
            return true;
    }
    return false;
}

// "View log file..." with the console's own launcher: without xdg-open, or with one that finds
// no program for the file, a message shows the file's path; one that opens it says nothing.
int NoOpener()
{
    consoletest::ConsoleApp fixture;
    CSorvane10App& app = fixture.app;
    app.m_logging.WriteOldLogEntry(LogLevelNormal, LogKindReceive, "a line, so today's file exists");
    const std::string file = app.m_logging.TodaysLogFilePath(LogKindReceive);
    consoletest::ScriptedPrompt prompt;
    WxLauncher launcher(prompt);
    testsupport::TempDir bin;
    ::setenv("PATH", bin.Path().c_str(), 1);
    // Once wx has collected the ended xdg-open it has told the launcher how it ended.
    const auto messageAfter = [&](size_t before) {
        Check(WaitFor([] { return !HasChildProcess(); }), "xdg-open ends and wx collects it");
        return prompt.shown.size() == before + 1 && prompt.shown.back().text.find(file) != std::string::npos;
    };

    ViewLogFile(app.m_logging, LogKindReceive, prompt, launcher);
    Check(prompt.shown.size() == 1 && prompt.shown[0].text == PageText(2660, {file}),
          "no xdg-open: the message shows the file's path");

    const fs::path opener = bin.Path() / "xdg-open";
    testsupport::WriteFileText(opener, "#!/bin/sh\nexit 3\n");
    fs::permissions(opener, fs::perms::owner_all);
    ViewLogFile(app.m_logging, LogKindReceive, prompt, launcher);
    Check(messageAfter(1), "xdg-open without a program for the file: the message shows the file's path");

    testsupport::WriteFileText(opener, "#!/bin/sh\nexit 0\n");
    ViewLogFile(app.m_logging, LogKindReceive, prompt, launcher);
    Check(!messageAfter(2), "a file xdg-open opened: no message");
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}

// A first start in German (LANG=de_DE.UTF-8): the locale is installed, and wx's and the
// console's texts are German.
int German(const fs::path& out)
{
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    Check(messages != nullptr && std::strncmp(messages, "de", 2) == 0,
          "the German locale de_DE.UTF-8 is installed (scripts/install-deps generates it)");
    g_german = true;
    return FirstStart(out);
}

int main(int argc, char** argv)
{
    if (argc < 2 || !StartWx()) {
        std::fprintf(stderr, "usage: ConsoleSmoke pages <folder> | german <folder> | geometry <folder> [<width>x<height>] | scheduler-limits <folder> [<width>x<height>] | mail-list | small-screen | enough-screen | first-start <folder> | first-start-run <folder> POP3|IMAP|SPOP3|SIMAP | broken-config | no-opener | closing (needs a display)\n");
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
    else if (std::strcmp(argv[1], "feeds") == 0 && argc == 3)
        code = Feeds(argv[2]);
    else if (std::strcmp(argv[1], "small-screen") == 0)
        code = ScreenCheck(true);
    else if (std::strcmp(argv[1], "enough-screen") == 0)
        code = ScreenCheck(false);
    else if (std::strcmp(argv[1], "geometry") == 0 && argc == 3)
        code = Geometry(argv[2], std::nullopt);
    else if (wxSize size; std::strcmp(argv[1], "geometry") == 0 && argc == 4 &&
                          std::sscanf(argv[3], "%dx%d", &size.x, &size.y) == 2)
        code = Geometry(argv[2], size);
    else if (std::strcmp(argv[1], "scheduler-limits") == 0 && argc == 3)
        code = SchedulerLimits(argv[2], std::nullopt);
    else if (wxSize inside; std::strcmp(argv[1], "scheduler-limits") == 0 && argc == 4 &&
                            std::sscanf(argv[3], "%dx%d", &inside.x, &inside.y) == 2)
        code = SchedulerLimits(argv[2], inside);
    else if (std::strcmp(argv[1], "mail-list") == 0)
        code = MailList();
    else if (std::strcmp(argv[1], "first-start") == 0 && argc == 3)
        code = FirstStart(argv[2]);
    else if (std::strcmp(argv[1], "german") == 0 && argc == 3)
        code = German(argv[2]);
    else if (std::strcmp(argv[1], "first-start-run") == 0 && argc == 4)
        code = FirstStartRun(argv[2], argv[3]);
    else if (std::strcmp(argv[1], "broken-config") == 0)
        code = BrokenConfiguration();
    else if (std::strcmp(argv[1], "no-opener") == 0)
        code = NoOpener();
    else if (std::strcmp(argv[1], "closing") == 0)
        code = Closing();
    StopWx();
    return code;
}
