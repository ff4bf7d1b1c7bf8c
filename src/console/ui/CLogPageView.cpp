#include "console/ui/CLogPageView.h"

#include <wx/button.h>
#include <wx/propgrid/advprops.h>
#include <wx/sizer.h>

#include "console/ui/ArchiveGridRows.h"
#include "console/ui/GridRows.h"
#include "console/ui/LongWork.h"
#include "console/ui/WxText.h"

namespace console {

namespace {

enum LogPageStringId {
    IDS_LOG_LEVEL = 170,
    IDS_LOG_LEVEL_HELP = 171,
    IDS_ARCHIVING_GROUP = 244,
    IDS_VIEW_LOGS = 245,
    IDS_ARCHIVE_LOGS_NOW = 246,
    IDS_DETAILED_LOG = 446,
    IDS_DETAILED_LOG_HELP = 447,
    IDS_SHORTEN_LOG = 448,
    IDS_SHORTEN_LOG_HELP = 449,
    IDS_MAX_LOG_SIZE = 450,
    IDS_MAX_LOG_SIZE_HELP = 451,
};
constexpr ArchiveRowTexts kLogArchiveRows{452, 453, 442, 443, 444, 445, 440, 441};

constexpr const char* kDetailedRow = "logDetailed";
constexpr const char* kLevelRow = "logLevel";
constexpr const char* kShortenRow = "logShorten";
constexpr const char* kMaxSizeRow = "logMaxSize";
constexpr const char* kArchivingGroup = "logArchiving";

// A spin editor over the offered levels. A configured level outside them is shown as it is;
// the editor offers only the levels in range.
wxPGProperty* LevelRow(int level)
{
    auto* row = new wxIntProperty(WxText(IDS_LOG_LEVEL), kLevelRow, level);
    row->SetAttribute(wxPG_ATTR_MIN, kLowestLogLevel);
    row->SetAttribute(wxPG_ATTR_MAX, kHighestLogLevel);
    row->SetEditor(wxPGEditor_SpinCtrl);
    row->SetHelpString(WxText(IDS_LOG_LEVEL_HELP));
    return row;
}

}  // namespace

CLogPageView::CLogPageView(wxWindow* parent, const wxString& name, CLogPage& page, const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    m_grid = new CSettingsPropertyGridCtrl(this, page);
    AppendRows();
    m_grid->Bind(wxEVT_PG_CHANGED, &CLogPageView::OnRowChanged, this);

    auto* viewLogs = new wxButton(this, wxID_ANY, WxText(IDS_VIEW_LOGS));
    viewLogs->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ViewLogs(); });
    auto* archiveNow = new wxButton(this, wxID_ANY, WxText(IDS_ARCHIVE_LOGS_NOW));
    archiveNow->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ArchiveLogsNow(); });

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(viewLogs, 0, wxEXPAND | wxBOTTOM, FromDIP(7));
    buttons->Add(archiveNow, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, FromDIP(7));
    sizer->Add(buttons, 0, wxTOP | wxRIGHT, FromDIP(7));
    SetSizer(sizer);
}

void CLogPageView::AppendRows()
{
    m_grid->Append(YesNoRow(WxText(IDS_DETAILED_LOG), kDetailedRow, m_page.Detailed(), WxText(IDS_DETAILED_LOG_HELP)));
    m_grid->Append(LevelRow(m_page.Level()));
    m_grid->Append(YesNoRow(WxText(IDS_SHORTEN_LOG), kShortenRow, m_page.ShortenLog(), WxText(IDS_SHORTEN_LOG_HELP)));
    // A text row, not a number row: "512KB" is accepted and stored as 512.
    m_grid->Append(TextRow(WxText(IDS_MAX_LOG_SIZE), kMaxSizeRow, m_page.MaxSizeText(), WxText(IDS_MAX_LOG_SIZE_HELP)));
    wxPGProperty* group = m_grid->Append(new wxPropertyCategory(WxText(IDS_ARCHIVING_GROUP), kArchivingGroup));
    AppendArchiveRows(*m_grid, group, m_page.Rows(), kLogArchiveRows);
}

void CLogPageView::OnRowChanged(wxPropertyGridEvent& event)
{
    event.Skip();  // the grid marks the configuration modified
    const wxPGProperty* row = event.GetProperty();
    if (row == nullptr || ApplyArchiveRow(*row, m_page.Rows()))
        return;
    const wxString& name = row->GetName();
    if (name == kDetailedRow)
        m_page.SetDetailed(RowYesNo(*row));
    else if (name == kLevelRow)
        m_page.SetLevel(static_cast<int>(row->GetValue().GetLong()));
    else if (name == kShortenRow)
        m_page.SetShortenLog(RowYesNo(*row));
    else if (name == kMaxSizeRow)
        m_page.SetMaxSizeText(RowText(*row));
}

void CLogPageView::ArchiveLogsNow()
{
    LongWork work(m_services.frame);
    m_page.ArchiveLogsNow();
}

}  // namespace console
