// CPageNotice: a notice above a page's controls, such as a settings file that cannot be read.
// Its text names a path and a parser's message, so it is wrapped to the width the page gives
// it and all of it shows. Main (UI) thread only.
#pragma once

#include <string>

#include <wx/stattext.h>

namespace console {

class CPageNotice : public wxStaticText {
public:
    CPageNotice(wxWindow* page, const std::string& text);
    // Lays the text out in lines as wide as the page, less `borderDip` on each side, but never
    // narrower than `leastDip`; the page calls it from its Layout().
    void WrapToPage(int borderDip, int leastDip);
    // Shows `text` from the next WrapToPage on.
    void SetText(const std::string& text);

private:
    // Lays the text out in lines no wider than `width`, when that changed since the last call.
    void WrapTo(int width);

    wxString m_text;
    int m_width = 0;
};

}  // namespace console
