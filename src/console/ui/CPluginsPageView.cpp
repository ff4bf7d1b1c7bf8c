#include "console/ui/CPluginsPageView.h"

#include <string>

#include <wx/button.h>
#include <wx/sizer.h>

#include "console/ui/CMainFrame.h"
#include "console/ui/GridRows.h"
#include "console/ui/PageLayout.h"
#include "console/ui/WxText.h"
#include "platform/StringIds.h"

namespace console {

CPluginsPageView::CPluginsPageView(wxWindow* parent, const wxString& name, CPluginsPage& page,
                                   const PageServices& services)
    : CPageView(parent, name), m_page(page), m_services(services)
{
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(150, -1)));
    m_list->SetName("Plugins");
    for (const std::string& plugin : page.Names())
        m_list->Append(wxString::FromUTF8(plugin));
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { Select(event.GetSelection()); });
    m_grid = new CSettingsPropertyGridCtrl(this, page);

    auto* reload = new wxButton(this, wxID_ANY, "Reload Plugins");
    reload->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { (void)m_page.ReloadPlugins(); });
    auto* configure = new wxButton(this, wxID_ANY, "Configuration");
    configure->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { (void)m_page.Configure(m_services.frame.GetHandle()); });

    // The buttons under the list: a third column would make the page wider than the smallest
    // window's page area.
    auto* listColumn = new wxBoxSizer(wxVERTICAL);
    listColumn->Add(Captioned(this, string_id::kPlugins, m_list), 1, wxEXPAND | wxBOTTOM, FromDIP(7));
    listColumn->Add(reload, 0, wxEXPAND | wxBOTTOM, FromDIP(7));
    listColumn->Add(configure, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(listColumn, 0, wxEXPAND | wxALL, FromDIP(7));
    sizer->Add(m_grid, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, FromDIP(7));
    SetSizer(sizer);
    ShowRows();
}

void CPluginsPageView::Select(int index)
{
    m_page.Select(index);
    if (m_list->GetSelection() != m_page.Selected())
        m_list->SetSelection(m_page.Selected());
    ShowRows();
}

// Both rows are read-only: see CPluginsPage.
void CPluginsPageView::ShowRows()
{
    // The grid itself: the manager's Clear removes only its pages' rows, and this manager has
    // no page, so a second selection would add the rows twice.
    m_grid->GetGrid()->Clear();
    const auto rows = m_page.Rows();
    if (!rows)
        return;
    wxPGProperty* active = m_grid->Append(YesNoRow(WxText(string_id::kActive), "Active", rows->active ? 1 : 0,
                                                   WxText(string_id::kUsePlugin)));
    wxPGProperty* type =
        m_grid->Append(OptionRow("Type", "Type", {"1", "2", "3"}, std::to_string(rows->kind), false, "Plugin type"));
    // Through the grid itself: the manager's own call refreshes through a page lookup that
    // this page-less manager fails, and crashed on the first selected plug-in.
    m_grid->GetGrid()->SetPropertyReadOnly(active);
    m_grid->GetGrid()->SetPropertyReadOnly(type);
}

}  // namespace console
