/*
 * Builds the Support Forum page: the page name as a heading above a hyperlink whose text and
 * target are both the forum address from the default update settings.
 */
#include "console/ui/CViewHelpForum.h"

#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "update/UpdateSettings.h"

namespace console {

CViewHelpForum::CViewHelpForum(wxWindow* parent, const wxString& name, CFormViewEx& /*page*/,
                               const PageServices& services)
    : CPageView(parent, name)
{
    // Copied into the click handler, so the link opens exactly the address it shows.
    const std::string address = update::DefaultUpdateSettings().supportForumUrl;
    auto* link = new wxHyperlinkCtrl(this, wxID_ANY, wxString::FromUTF8(address), wxString::FromUTF8(address));
    // Through the launcher like every other outside program the console starts.
    link->Bind(wxEVT_HYPERLINK, [&services, address](wxHyperlinkEvent&) { services.launcher.Open(address); });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, name), 0, wxALL, FromDIP(12));
    sizer->Add(link, 0, wxLEFT | wxRIGHT, FromDIP(12));
    SetSizer(sizer);
}

}  // namespace console
