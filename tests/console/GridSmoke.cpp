// The settings grid's rows and the editable list box as real widgets under Xvfb, driven by the
// mouse and keyboard through wxUIActionSimulator: a password row clicked and left keeps its
// password (and marks nothing), typing replaces it; a click on a check-box row's box toggles it
// and marks the configuration modified; "No" on delete changes nothing, "Yes" tells the page
// while the entry is still there, then marks the entry in its place. PNGs of the windows land
// in the folder given.
//   GridSmoke <png folder>
// Exit code 0 when every check held; each failed check is printed.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleApp.h"
#include "ConsoleFakes.h"
#include "SmokeSupport.h"
#include "console/model/CFormViewEx.h"
#include "console/ui/CCustomListBox.h"
#include "console/ui/CPageGrid.h"
#include "console/ui/ConsoleStart.h"
#include "console/ui/GridProperties.h"
#include "console/ui/GridRows.h"

using namespace console;
using consoletest::Check;
using consoletest::ClickAt;
using consoletest::ClickCentre;
using consoletest::Screenshot;
using consoletest::Settle;
using consoletest::TypeText;
namespace fs = std::filesystem;

namespace {

// The centre of a row's name (column 0) or value (column 1) cell, in the grid's client space.
wxPoint CellCentre(wxPropertyGrid& grid, wxPGProperty* row, int column)
{
    const wxRect rect = grid.GetPropertyRect(row, row);
    const int splitter = grid.GetSplitterPosition();
    const int x = column == 0 ? splitter / 2 : splitter + (grid.GetClientSize().x - splitter) / 2;
    return grid.CalcScrolledPosition(wxPoint(x, rect.y + rect.height / 2));
}

// What a click on a row causes: the row selected.
std::function<bool()> Selects(const wxPropertyGrid& grid, const wxPGProperty* row)
{
    return [&grid, row] { return grid.GetSelection() == row; };
}

void PasswordAndCheckBoxRows(const fs::path& out)
{
    consoletest::ConsoleApp fixture;
    CMasterConfig& config = fixture.app.m_config;
    CNamedPage page(config);
    page.InitialUpdate();
    config.m_bModified = 0;

    wxFrame window(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(500, 360));
    auto* grid = new CSettingsPropertyGridCtrl(&window, page);
    grid->Append(new wxPropertyCategory("Account", "group"));
    auto* password = grid->Append(new CPasswordProp("Password", "password", "secret"));
    auto* server = grid->Append(TextRow("Server", "server", "mail.example.com", "The mailbox server"));
    auto* check = new CCheckBoxEditProp("header", "X-Spam", false);
    grid->Append(check);
    window.Show();
    Settle();
    wxPropertyGrid& pg = *grid->GetGrid();
    Check(password->GetDisplayedString() == "******", "password shown as one star per character");

    const auto passwordEditor = [&pg] { return wxDynamicCast(pg.GetEditorControl(), wxTextCtrl); };
    Check(ClickAt(pg, CellCentre(pg, password, 1), Selects(pg, password)), "a click selects the password row");
    Check(passwordEditor() != nullptr && passwordEditor()->GetValue().empty(), "the password editor starts empty");
    // The row is left when the click has selected the next one.
    Check(ClickAt(pg, CellCentre(pg, server, 1), Selects(pg, server)), "a click selects the server row");
    Check(password->GetValue().GetString() == "secret", "password row clicked and left keeps its password, has " + password->GetValue().GetString().utf8_string());
    Check(config.m_bModified == 0, "password row clicked and left marks nothing");

    Check(ClickAt(pg, CellCentre(pg, password, 1), Selects(pg, password)), "a click selects the password row again");
    Check(TypeText("new", [&] { return passwordEditor() != nullptr && passwordEditor()->GetValue() == "new"; }),
          "the typed password is in the editor");
    Check(ClickAt(pg, CellCentre(pg, server, 1), Selects(pg, server)), "a click selects the server row again");
    Check(password->GetValue().GetString() == "new", "typing replaces the password, has " + password->GetValue().GetString().utf8_string());
    Check(config.m_bModified == 1, "a typed password marks the configuration modified");

    config.m_bModified = 0;
    Check(ClickAt(pg, CellCentre(pg, check, 0), [check] { return check->IsChecked(); }),
          "a click on the box toggles it");
    Check(config.m_bModified == 1, "a toggle marks the configuration modified");
    Screenshot(&window, out / "grid-rows.png");
}

// A page that builds its grid again (another account selected) keeps each group open or
// closed as the user left it.
void GroupsKeepTheirExpansion()
{
    consoletest::ConsoleApp fixture;
    CNamedPage page(fixture.app.m_config);
    wxFrame window(nullptr, wxID_ANY, "groups", wxDefaultPosition, wxSize(500, 360));
    auto* grid = new CSettingsPropertyGridCtrl(&window, page);
    const auto build = [grid] {
        grid->Append(new wxPropertyCategory("Server", "server"));
        grid->Append(TextRow("Host", "host", "mail.example.com", ""));
        grid->Append(new wxPropertyCategory("Advanced", "advanced"));
        grid->Append(TextRow("Timeout", "timeout", "30", ""));
    };
    build();
    window.Show();
    Settle();
    grid->GetGrid()->Collapse("advanced");
    CGroupExpansion expansion;
    expansion.Remember(*grid);
    grid->GetGrid()->Clear();
    build();
    expansion.Restore(*grid);
    Check(!grid->GetGrid()->GetPropertyByName("advanced")->IsExpanded(), "a closed group stays closed after a rebuild");
    Check(grid->GetGrid()->GetPropertyByName("server")->IsExpanded(), "an open group stays open after a rebuild");
}

// The test row runs its test on every click on its value, also a second one while the row is
// selected; moving onto the row without a click starts nothing.
void ConnectionTestRowRunsOnEveryClick()
{
    consoletest::ConsoleApp fixture;
    CNamedPage page(fixture.app.m_config);
    wxFrame window(nullptr, wxID_ANY, "test row", wxDefaultPosition, wxSize(500, 360));
    auto* grid = new CSettingsPropertyGridCtrl(&window, page);
    auto* host = grid->Append(TextRow("Host", "host", "mail.example.com", ""));
    auto* test = grid->Append(new CConnectionTestProp("Connection Test", "test", "Click here to verify"));
    int runs = 0;
    grid->SetConnectionTest([&runs](wxPGProperty&) { ++runs; });
    window.Show();
    Settle();
    wxPropertyGrid& pg = *grid->GetGrid();
    pg.SelectProperty(host);
    pg.SelectProperty(test);
    Check(runs == 0, "selecting the test row without a click starts no test");
    {
        const consoletest::Heard released(pg, wxEVT_LEFT_UP);
        Check(ClickAt(pg, CellCentre(pg, test, 0), std::cref(released)), "the click on the test row's name arrives");
    }
    Check(runs == 0, "a click on the test row's name starts no test");
    const auto ran = [&runs](int expected) { return [&runs, expected] { return runs == expected; }; };
    Check(ClickAt(pg, CellCentre(pg, test, 1), ran(1)), "a click on the test row's value runs the test");
    Settle(700);  // not a double click
    const bool ranAgain = ClickAt(pg, CellCentre(pg, test, 1), ran(2));
    Check(ranAgain, "every click on the test row's value runs the test, ran " + std::to_string(runs));
    Check(ClickAt(pg, CellCentre(pg, host, 0), Selects(pg, host)), "a click selects the host row");
    Settle(700);
    Check(ClickAt(pg, CellCentre(pg, test, 1), ran(3)),
          "a click on the value of the test row while another row is selected runs the test");
}

struct RecordingPage : ListEvents {
    explicit RecordingPage(CCustomListBox*& list) : m_list(list) {}
    void OnSelectionChanged(int index) override { selected.push_back(index); }
    void OnItemRemoved(int index) override
    {
        removed.push_back(index);
        entriesWhenRemoved = m_list->Model().Entries();
    }
    void OnItemRenamed(int) override {}
    void OnItemAdded(int) override {}
    CCustomListBox*& m_list;
    std::vector<int> selected;
    std::vector<int> removed;
    std::vector<std::string> entriesWhenRemoved;
};

void ListBoxDelete(const fs::path& out)
{
    CCustomListBox* list = nullptr;
    RecordingPage page(list);
    consoletest::ScriptedPrompt prompt;
    prompt.answers = {false, true};
    wxFrame window(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(300, 300));
    list = new CCustomListBox(&window, page, prompt);
    for (const char* name : {"alpha", "beta", "gamma"})
        list->AddItem(name);
    window.Show();
    Settle();
    wxRect item;
    list->List().GetItemRect(1, item);
    Check(ClickAt(list->List(), wxPoint(item.x + 10, item.y + item.height / 2),
                  [list] { return list->GetSelItem() == 1; }),
          "a click selects the entry");
    wxWindow* remove = list->FindWindow(wxID_DELETE);
    const auto asked = [&prompt](size_t questions) {
        return [&prompt, questions] { return prompt.asked.size() == questions; };
    };
    // The question's answer is handled in the click that asked it.
    Check(ClickCentre(*remove, asked(1)), "delete asks");
    Check(prompt.asked == std::vector<std::string>{"Really delete beta?"}, "delete asks about the entry");
    Check(page.removed.empty() && list->GetCount() == 3, "No on delete changes nothing");
    Check(ClickCentre(*remove, asked(2)), "delete asks again");
    Check(page.removed == std::vector<int>{1}, "Yes on delete tells the page");
    Check(page.entriesWhenRemoved == std::vector<std::string>{"alpha", "beta", "gamma"},
          "the page hears of the removal while the entry is there");
    Check(list->GetCount() == 2 && list->List().GetItemCount() == 2, "the entry is gone after Yes");
    Check(list->List().GetFirstSelected() == 1 && !page.selected.empty() && page.selected.back() == 1,
          "after Yes the entry in its place is marked and the page hears of it");
    Screenshot(&window, out / "list-box.png");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !StartWx()) {
        std::fprintf(stderr, "usage: GridSmoke <folder> (needs a display)\n");
        return 2;
    }
    wxInitAllImageHandlers();
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        Check(false, wxString::Format("wx assertion %s at %s:%d in %s: %s", cond, file, line, func, msg).utf8_string());
    });
    const fs::path out = argv[1];
    fs::create_directories(out);
    PasswordAndCheckBoxRows(out);
    ListBoxDelete(out);
    GroupsKeepTheirExpansion();
    ConnectionTestRowRunsOnEveryClick();
    StopWx();
    return consoletest::g_smokeFailures == 0 ? 0 : 1;
}
