#include "console/ui/CPageNotice.h"

#include "console/ui/WrappedText.h"

namespace console {

CPageNotice::CPageNotice(wxWindow* page, const std::string& text)
    : wxStaticText(page, wxID_ANY, wxEmptyString), m_text(wxString::FromUTF8(text))
{
}

void CPageNotice::WrapTo(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    SetLabel(WrappedText(*this, m_text, width));
}

}  // namespace console
