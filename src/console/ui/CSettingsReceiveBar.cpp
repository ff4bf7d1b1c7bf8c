#include "console/ui/CSettingsReceiveBar.h"

#include <array>

#include <wx/sizer.h>

namespace console {

namespace {

constexpr int kButtonGap = 1;  // DIP around each button

// The looks to try, roomiest first: the texts on one line with 24 DIP of padding each.
constexpr std::array kLooks{CSettingsReceiveBar::Look{false, 24, false}, CSettingsReceiveBar::Look{true, 24, false},
                            CSettingsReceiveBar::Look{true, 12, false}, CSettingsReceiveBar::Look{true, 6, true}};

}  // namespace

CSettingsReceiveBar::CSettingsReceiveBar(wxWindow* parent, const std::vector<wxString>& texts,
                                         const std::function<void(size_t)>& onSelect)
    : wxPanel(parent)
{
    m_font = GetFont();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (size_t index = 0; index < texts.size(); ++index) {
        auto* button = new CSettingsReceiveBarButton(this, texts[index], [onSelect, index] { onSelect(index); });
        sizer->Add(button, 0, wxALL, FromDIP(kButtonGap));
        m_buttons.push_back(button);
    }
    SetSizer(sizer);
    MeasureLooks();
    // The row is never wider than in its smallest look; a wider bar shows a roomier look.
    SetMinSize(wxSize(m_rowWidths.back(), -1));
    ApplyLook(kLooks.front());
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitWidth(event.GetSize().x);
        event.Skip();
    });
}

void CSettingsReceiveBar::CheckButton(size_t index)
{
    for (size_t button = 0; button < m_buttons.size(); ++button)
        m_buttons[button]->SetChecked(button == index);
}

void CSettingsReceiveBar::ApplyLook(const Look& look)
{
    const wxFont font = look.smaller ? m_font.Smaller() : m_font;
    for (CSettingsReceiveBarButton* button : m_buttons) {
        button->SetFont(font);
        button->SetLook(look.broken, FromDIP(look.padding));
    }
}

int CSettingsReceiveBar::RowWidth() const
{
    int width = 0;
    for (const CSettingsReceiveBarButton* button : m_buttons)
        width += button->GetBestSize().x + FromDIP(2 * kButtonGap);
    return width;
}

// Each look's row width, measured once: a look applied sets the buttons' fonts, which GTK
// answers with new sizes, so trying the looks at every size event would never let the window
// rest.
void CSettingsReceiveBar::MeasureLooks()
{
    for (const Look& look : kLooks) {
        ApplyLook(look);
        m_rowWidths.push_back(RowWidth());
    }
}

void CSettingsReceiveBar::FitWidth(int width)
{
    size_t look = 0;
    while (look + 1 < kLooks.size() && m_rowWidths[look] > width)
        ++look;
    if (look == m_look)
        return;
    m_look = look;
    const int oldHeight = GetBestSize().y;
    ApplyLook(kLooks[look]);
    InvalidateBestSize();
    Layout();
    if (GetBestSize().y != oldHeight)
        CallAfter([this] { GetParent()->Layout(); });
}

}  // namespace console
