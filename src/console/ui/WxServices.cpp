#include "console/ui/WxServices.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace console {

namespace {

long IconStyle(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return wxICON_INFORMATION;
    case PromptIcon::Question: return wxICON_QUESTION;
    case PromptIcon::Exclamation: return wxICON_EXCLAMATION;
    case PromptIcon::Error: return wxICON_ERROR;
    }
    return wxICON_INFORMATION;
}

}  // namespace

void WxPrompt::Show(const std::string& text, PromptIcon icon)
{
    wxMessageBox(wxString::FromUTF8(text), "Telmora Sorvane", wxOK | IconStyle(icon), m_parent);
}

bool WxPrompt::AskYesNo(const std::string& text, PromptIcon icon)
{
    const wxString caption = icon == PromptIcon::Exclamation ? "Warning" : "Telmora Sorvane";
    return wxMessageBox(wxString::FromUTF8(text), caption, wxYES_NO | IconStyle(icon), m_parent) == wxYES;
}

void WxLauncher::Open(const std::string& path)
{
    wxLaunchDefaultApplication(wxString::FromUTF8(path));
}

}  // namespace console
