/*
 * Shows CLogPage's settings as rows of a settings property grid, followed by a category that holds
 * the archive rows built by AppendArchiveRows, with a column of two buttons beside the grid. Each
 * edited row reaches OnRowChanged. There ApplyArchiveRow takes archive rows first, and any other
 * row's name is matched to one of the page's setters.
 */
#include "console/ui/CLogPageView.h"

#include <wx/button.h>
#include <wx/propgrid/advprops.h>
#include <wx/sizer.h>

#include "console/ui/ArchiveGridRows.h"
#include "console/ui/CSideColumnSizer.h"
#include "console/ui/CSpinRowEditor.h"
#include "console/ui/GridRows.h"
#include "console/ui/LongWork.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

namespace console {

namespace {

constexpr ArchiveRowTexts kLogArchiveRows{452, 453, 442, 443, 444, 445, 440, 441};

// These row names are the keys OnRowChanged matches on. Renaming a row here without changing the
// matching branch there stops that row's edits from reaching the model.
constexpr const char* kDetailedRow = "logDetailed";
constexpr const char* kLevelRow = "logLevel";
constexpr const char* kShortenRow = "logShorten";
constexpr const char* kMaxSizeRow = "logMaxSize";
constexpr const char* kArchivingGroup = "logArchiving";

// A spin editor over the offered levels. A configured level outside them is shown as it is;
// the editor offers only the levels in range.
wxPGProperty* LevelRow(int level)
{
    auto* row = new wxIntProperty(WxText(string_id::kLogLevel), kLevelRow, level);
    row->SetAttribute(wxPG_ATTR_MIN, kLowestLogLevel);
    row->SetAttribute(wxPG_ATTR_MAX, kHighestLogLevel);
    row->SetEditor(CSpinRowEditor::Get());
    row->SetHelpString(WxText(string_id::kLogLevelHelp));
    return row;
}

}  // namespace

CLogPageView::CLogPageView(wxWindow* parent, const wxString& name, CLogPage& page, const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    m_grid = new CSettingsPropertyGridCtrl(this, page);
    AppendRows();
    // Every user change to any row, archive rows included, arrives at OnRowChanged.
    m_grid->Bind(wxEVT_PG_CHANGED, &CLogPageView::OnRowChanged, this);

    auto* viewLogs = new wxButton(this, wxID_ANY, WxText(string_id::kViewLogs));
    viewLogs->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ViewLogs(); });
    auto* archiveNow = new wxButton(this, wxID_ANY, WxText(string_id::kArchiveLogsNow));
    archiveNow->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ArchiveLogsNow(); });

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // Both buttons stretch to the column's width and stand 7 DIP apart; the grid takes the sizer's
    // main area.
    buttons->Add(viewLogs, 0, wxEXPAND | wxBOTTOM, FromDIP(7));
    buttons->Add(archiveNow, 0, wxEXPAND);
    auto* sizer = new CSideColumnSizer(*this, FromDIP(7));
    sizer->SetMain(m_grid);
    sizer->SetSide(buttons, CSideColumnSizer::Side::Buttons);
    SetSizer(sizer);
}

void CLogPageView::AppendRows()
{
    m_grid->Append(YesNoRow(WxText(string_id::kDetailedLog), kDetailedRow, m_page.Detailed(),
                            WxText(string_id::kDetailedLogHelp)));
    m_grid->Append(LevelRow(m_page.Level()));
    m_grid->Append(YesNoRow(WxText(string_id::kShortenLog), kShortenRow, m_page.ShortenLog(),
                            WxText(string_id::kShortenLogHelp)));
    // A text row, not a number row: "512KB" is accepted and stored as 512.
    m_grid->Append(TextRow(WxText(string_id::kMaxLogSize), kMaxSizeRow, m_page.MaxSizeText(),
                           WxText(string_id::kMaxLogSizeHelp)));
    wxPGProperty* group = m_grid->Append(new wxPropertyCategory(WxText(string_id::kArchivingGroup), kArchivingGroup));
    AppendArchiveRows(*m_grid, group, m_page.Rows(), kLogArchiveRows);
}

void CLogPageView::OnRowChanged(wxPropertyGridEvent& event)
{
    event.Skip();  // the grid marks the configuration modified
    const wxPGProperty* row = event.GetProperty();
    // A change event without a property is ignored. ApplyArchiveRow returns true for the rows it
    // applied, so only the log rows go on to the name checks.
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
    // The LongWork object, tied to the main frame, lives for the length of the archiving call.
    LongWork work(m_services.frame);
    m_page.ArchiveLogsNow();
}

}  // namespace console
