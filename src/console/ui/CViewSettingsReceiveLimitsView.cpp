/*
 * Builds the limits page's settings grid from the model's shown values, in the groups Size and
 * Number. On every committed edit, OnChanged copies all six rows back into the model's edited
 * values. The row names given here are the keys OnChanged looks the rows up by, so a rename has to
 * be made in both places.
 */
#include "console/ui/CViewSettingsReceiveLimitsView.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

#include <wx/sizer.h>

#include "console/ui/GridRows.h"
#include "console/ui/PageLayout.h"

namespace console {

CViewSettingsReceiveLimitsView::CViewSettingsReceiveLimitsView(wxWindow* parent, const wxString& name,
                                                               CViewSettingsReceiveLimits& page,
                                                               const PageServices& /*services*/)
    : CPageView(parent, name), m_page(page)
{
    m_grid = new CSettingsPropertyGridCtrl(this, page);
    const CViewSettingsReceiveLimits::Values& values = page.Shown();
    // Both number rows share the range 0 to kMaxLimit.
    const int max = CViewSettingsReceiveLimits::kMaxLimit;
    m_grid->Append(new wxPropertyCategory(WxText(string_id::kSize), "SizeGroup"));
    m_grid->Append(YesNoRow(WxText(473), "sizeOn", values.sizeOn ? 1 : 0, WxText(474)));
    // The model keeps the size as text, and std::stoi turns it into the row's starting number; for
    // example "2048" gives 2048.
    m_grid->Append(NumberRow(WxText(467), "sizeKB", std::stoi(values.sizeKB), 0, max, WxText(468)));
    m_grid->Append(TextRow(WxText(469), "from", values.from, WxText(470)));
    m_grid->Append(TextRow(WxText(463), "to", values.to, WxText(464)));
    m_grid->Append(new wxPropertyCategory(WxText(string_id::kNumber), "NumberGroup"));
    m_grid->Append(YesNoRow(WxText(471), "limitOn", values.limitOn ? 1 : 0, WxText(472)));
    // The number limit is stored as text too and read the same way.
    m_grid->Append(NumberRow(WxText(465), "limit", std::stoi(values.limit), 0, max, WxText(466)));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, FromDIP(10));
    SetSizer(sizer);
    m_grid->Bind(wxEVT_PG_CHANGED, &CViewSettingsReceiveLimitsView::OnChanged, this);
}

void CViewSettingsReceiveLimitsView::OnChanged(wxPropertyGridEvent& event)
{
    // Copies every row, not only the edited one, so the edited values always match the whole grid.
    // The yes/no rows become bools by comparing against 0, and the number rows go back as text
    // because the model stores text.
    CViewSettingsReceiveLimits::Values& values = m_page.Edited();
    values.sizeOn = RowYesNo(*m_grid->GetGrid()->GetProperty("sizeOn")) != 0;
    values.sizeKB = RowText(*m_grid->GetGrid()->GetProperty("sizeKB"));
    values.from = RowText(*m_grid->GetGrid()->GetProperty("from"));
    values.to = RowText(*m_grid->GetGrid()->GetProperty("to"));
    values.limitOn = RowYesNo(*m_grid->GetGrid()->GetProperty("limitOn")) != 0;
    values.limit = RowText(*m_grid->GetGrid()->GetProperty("limit"));
    event.Skip();  // the grid marks the configuration modified
}

}  // namespace console
