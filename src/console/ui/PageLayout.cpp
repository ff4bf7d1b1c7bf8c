#include "console/ui/PageLayout.h"

#include <wx/stattext.h>

#include "console/ui/WxText.h"

namespace console {

wxSizer* Captioned(wxWindow* parent, int captionId, wxWindow* box)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, wxID_ANY, WxText(captionId)), 0, wxBOTTOM, parent->FromDIP(4));
    column->Add(box, 1, wxEXPAND);
    return column;
}

}  // namespace console
