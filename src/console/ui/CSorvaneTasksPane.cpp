/*
 * Builds the console's right-hand scrolled pane: a mails group and a settings group, both
 * collapsible, then a message panel held at the bottom by a stretch spacer. Every control only
 * calls a callback in TasksPaneHandlers. RefreshAccountTasks and SetLogTask destroy and rebuild
 * their links from the configuration or the given text. Every change that can alter the content's
 * height ends in Relayout, so the scrolled area follows the content.
 */
#include "console/ui/CSorvaneTasksPane.h"
#include "console/ui/WrappedText.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/settings.h>

#include "config/CMasterConfig.h"
#include "console/model/ConsoleIds.h"
#include "console/model/DateTexts.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "util/PasswordValues.h"

namespace console {

namespace {

// An entry's index is the source value passed to mailSource and answered by MailSource, so the
// order must match those source values.
constexpr int kSourceTexts[] = {string_id::kSourceFilesystem, string_id::kSourceDatabase, string_id::kSourceMailbox};
// Only these log kinds get a "View log file..." link; any other kind, including -1, gets none.
constexpr int kLinkedLogKinds[] = {0, 1, 2, 6, 7, 8};
// Sets both the pane's starting width and the width StatusWidth wraps the status text to.
constexpr int kPaneWidth = 180;  // DIP
constexpr int kMessagesBorder = 6;  // DIP, around the message group

}  // namespace

CSorvaneTasksPane::CSorvaneTasksPane(wxWindow* parent, const CMasterConfig& config, TasksPaneHandlers handlers)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(kPaneWidth, 200)),
                       wxVSCROLL | wxBORDER_THEME),
      m_config(config), m_handlers(std::move(handlers))
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // Scrolls vertically only, in steps of 10 pixels.
    SetScrollRate(0, 10);

    m_mails = AddGroup(string_id::kMailsCaption);
    wxWindow* mails = m_mails->GetPane();
    auto* mailsSizer = new wxBoxSizer(wxVERTICAL);
    m_source = new wxChoice(mails, wxID_ANY);
    for (int id : kSourceTexts)
        m_source->Append(WxText(id));
    // The pane opens with the mailbox chosen as the source.
    m_source->SetSelection(SourceMailbox);
    m_source->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { m_handlers.mailSource(event.GetSelection()); });
    mailsSizer->Add(m_source, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
    m_accountSizer = new wxBoxSizer(wxVERTICAL);
    mailsSizer->Add(m_accountSizer, 0, wxEXPAND);
    mailsSizer->Add(new wxStaticLine(mails), 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(4));
    m_search = new wxSearchCtrl(mails, wxID_ANY);
    m_search->SetDescriptiveText(WxText(string_id::kSearchPrompt));
    m_search->Bind(wxEVT_SEARCH, [this](wxCommandEvent&) { m_handlers.search(); });
    // Clears the box before calling the handler, so the handler reads an empty search text.
    m_search->Bind(wxEVT_SEARCH_CANCEL, [this](wxCommandEvent&) {
        m_search->Clear();
        m_handlers.search();
    });
    mailsSizer->Add(m_search, 0, wxEXPAND);
    mails->SetSizer(mailsSizer);
    // Must follow the creation of m_mails and m_accountSizer, which it fills.
    RefreshAccountTasks();

    m_settings = AddGroup(string_id::kSettingsCaption);
    wxWindow* settings = m_settings->GetPane();
    auto* settingsSizer = new wxBoxSizer(wxVERTICAL);
    AddTask(settings, settingsSizer, WxText(string_id::kSaveTask), [this] { m_handlers.save(); });
    AddTask(settings, settingsSizer, WxText(string_id::kSettingsPathTask),
            [this] { m_handlers.chooseSettingsFolder(); });
    settings->SetSizer(settingsSizer);

    // The spacer takes any spare height, so the message panel stays at the bottom of a pane taller
    // than its content.
    GetSizer()->AddStretchSpacer();
    m_messages = new wxPanel(this);
    m_messages->SetSizer(new wxBoxSizer(wxVERTICAL));
    GetSizer()->Add(m_messages, 0, wxEXPAND | wxALL, FromDIP(kMessagesBorder));
    // The first message is today's long date, with no log link, since -1 matches no linked kind.
    SetLogTask(LongDateText(platform::LocalTime(platform::DefaultClock().Now()), platform::UserLanguage()), false, -1);
}

wxCollapsiblePane* CSorvaneTasksPane::AddGroup(int captionId)
{
    // wxCP_NO_TLW_RESIZE keeps the top-level window's size when a group opens or closes; the
    // handler only lays out the pane again.
    auto* group = new wxCollapsiblePane(this, wxID_ANY, WxText(captionId), wxDefaultPosition, wxDefaultSize,
                                        wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE);
    group->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) { Relayout(); });
    GetSizer()->Add(group, 0, wxEXPAND | wxALL, FromDIP(4));
    return group;
}

wxGenericHyperlinkCtrl* CSorvaneTasksPane::AddTask(wxWindow* parent, wxSizer* sizer, const wxString& text,
                                                   std::function<void()> action)
{
    // The generic control, because GTK's own link ignores the colour of the highlighted account.
    auto* link = new wxGenericHyperlinkCtrl(parent, wxID_ANY, text, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxHL_ALIGN_LEFT | wxNO_BORDER);
    // The action is moved into the handler, so each link owns its own callback.
    link->Bind(wxEVT_HYPERLINK, [action = std::move(action)](wxHyperlinkEvent&) { action(); });
    sizer->Add(link, 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(2));
    return link;
}

void CSorvaneTasksPane::RefreshAccountTasks()
{
    // The old links are destroyed and forgotten before the new ones are added, so after a rename
    // or removal none remains.
    for (wxGenericHyperlinkCtrl* task : m_accountTasks)
        task->Destroy();
    m_accountTasks.clear();
    for (size_t index = 0; index < m_config.m_accounts.size(); ++index) {
        // The command follows the account's index: the account at index 2 gets
        // ID_ACCOUNT_TASK_FIRST + 2.
        const int command = ID_ACCOUNT_TASK_FIRST + static_cast<int>(index);
        m_accountTasks.push_back(AddTask(m_mails->GetPane(), m_accountSizer,
                                         wxString::FromUTF8(m_config.m_accounts[index]->m_strName),
                                         [this, command] { m_handlers.accountTask(command); }));
    }
    Relayout();
}

void CSorvaneTasksPane::SetLogTask(const std::string& text, bool expand, int logKind)
{
    // The windows are destroyed first; the sizer is then cleared so it keeps no items for the
    // destroyed windows.
    m_messages->DestroyChildren();
    wxSizer* sizer = m_messages->GetSizer();
    sizer->Clear();
    // Named "status" so a test can find it.
    auto* label = new wxStaticText(m_messages, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "status");
    // Password values are masked before they are shown, and the text is wrapped to the width the
    // pane leaves for it.
    label->SetLabel(WrappedText(*label, wxString::FromUTF8(util::MaskPasswordValues(text)), StatusWidth()));
    sizer->Add(label, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
    // Each kind appears once in the table, so at most one link is added.
    for (int kind : kLinkedLogKinds)
        if (kind == logKind)
            AddTask(m_messages, sizer, "View log file...", [this, kind] { m_handlers.viewLogFile(kind); });
    (void)expand;  // the message group is always open: it has no caption to collapse
    Relayout();
}

// The status text's lines fit inside the pane with its scroll bar, which a long text brings;
// the label may measure a line a pixel wider than the text's extent.
int CSorvaneTasksPane::StatusWidth() const
{
    // For example, at scale 1 with a 1-pixel theme border and a 15-pixel scroll bar: 180 − 1 − 12
    // − 15 − 2 = 150 pixels.
    return FromDIP(kPaneWidth) - GetWindowBorderSize().x - 2 * FromDIP(kMessagesBorder) -
           wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) - FromDIP(2);
}

void CSorvaneTasksPane::ExpandMailsGroup(bool expand)
{
    m_mails->Collapse(!expand);
    Relayout();
}

void CSorvaneTasksPane::ExpandSettingsGroup(bool expand)
{
    m_settings->Collapse(!expand);
    Relayout();
}

void CSorvaneTasksPane::HighlightAccount(int index)
{
    // An index of -1, or one beyond the last link, leaves every link black.
    for (size_t task = 0; task < m_accountTasks.size(); ++task)
        m_accountTasks[task]->SetNormalColour(static_cast<int>(task) == index ? *wxBLUE : *wxBLACK);
    // A new colour is not repainted on its own, so each link is refreshed.
    for (wxGenericHyperlinkCtrl* task : m_accountTasks)
        task->Refresh();
}

void CSorvaneTasksPane::EnableSearch(bool enable)
{
    m_search->Enable(enable);
}

std::string CSorvaneTasksPane::GetSearchText() const
{
    const wxString text = m_search->GetValue();
    // A value equal to the prompt, compared without case, counts as no search text.
    return text.IsSameAs(WxText(string_id::kSearchPrompt), false) ? std::string() : text.utf8_string();
}

std::vector<std::string> CSorvaneTasksPane::MessageTexts() const
{
    std::vector<std::string> texts;
    // Children come in creation order: the status label first, then any link.
    for (wxWindow* child : m_messages->GetChildren())
        texts.push_back(child->GetLabel().utf8_string());
    return texts;
}

void CSorvaneTasksPane::Relayout()
{
    // FitInside after Layout sets the virtual size to the new content, so the scroll bar matches
    // it.
    Layout();
    FitInside();
}

}  // namespace console
