#include "console/ui/CPageNotice.h"

#include <algorithm>

#include "console/ui/WrappedText.h"

namespace console {

namespace {
constexpr int kRoundingRoom = 4;  // DIP
}  // namespace

CPageNotice::CPageNotice(wxWindow* page, const std::string& text)
    : wxStaticText(page, wxID_ANY, wxEmptyString), m_text(wxString::FromUTF8(text))
{
}

void CPageNotice::WrapToPage(int borderDip, int leastDip)
{
    WrapTo(std::max(GetParent()->GetClientSize().x - FromDIP(2 * borderDip), FromDIP(leastDip)));
}

void CPageNotice::SetText(const std::string& text)
{
    m_text = wxString::FromUTF8(text);
    m_width = 0;  // wrapped anew at any width
}

void CPageNotice::WrapTo(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    // The label lays out its lines with rounding of its own, which can make a line a pixel
    // wider than the measure it was wrapped by: a little room keeps all of it showing.
    SetLabel(WrappedText(*this, m_text, width - FromDIP(kRoundingRoom)));
}

}  // namespace console
