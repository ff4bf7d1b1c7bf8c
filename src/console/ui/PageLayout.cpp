#include "console/ui/PageLayout.h"

#include <wx/stattext.h>

#include "platform/StringTable.h"

namespace console {

wxString TableText(int id)
{
    return wxString::FromUTF8(platform::LoadString(id));
}

wxSizer* Captioned(wxWindow* parent, int captionId, wxWindow* box)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, wxID_ANY, TableText(captionId)), 0, wxBOTTOM, parent->FromDIP(4));
    column->Add(box, 1, wxEXPAND);
    return column;
}

}  // namespace console
