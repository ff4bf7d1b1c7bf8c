/*
 * Layout helpers for the settings pages: Captioned stacks a caption label over a box that takes
 * the rest of the height, and LargeLabelFont grows the desktop's GUI font until one line reaches a
 * DIP-scaled height.
 */
#include "console/ui/PageLayout.h"

#include <wx/settings.h>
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

wxFont LargeLabelFont(const wxWindow& window)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_NORMAL);
    // The target scales with the window's DPI: at 192 DPI the font keeps growing until a line is
    // 36 pixels high.
    const int lineHeight = window.FromDIP(18);
    const auto height = [&window](const wxFont& candidate) {
        int width = 0;
        int textHeight = 0;
        window.GetTextExtent("Ag", &width, &textHeight, nullptr, nullptr, &candidate);
        return textHeight;
    };
    // Half a point at a time; the bound keeps an odd font from looping long.
    for (int step = 0; step < 40 && height(font) < lineHeight; ++step)
        font.SetFractionalPointSize(font.GetFractionalPointSize() + 0.5);
    return font;
}

}  // namespace console
