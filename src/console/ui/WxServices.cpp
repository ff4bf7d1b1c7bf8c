/*
 * Implements the console's desktop effects with wx. WxPrompt shows messages in a box built by
 * PromptDialog and asks questions through QuestionDialog, both over the parent it was given.
 * WxLauncher looks up xdg-open on PATH and starts it asynchronously for one path. An OpenerProcess
 * watches the exit and reports the path through the same prompt on a nonzero status.
 */
#include "console/ui/WxServices.h"

#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <functional>
#include <memory>

#include "console/model/PageText.h"
#include "console/ui/ConsoleLanguage.h"
#include "console/ui/QuestionDialog.h"
#include "platform/StringIds.h"

namespace console {

namespace {

// Maps the prompt icon to a wxMessageDialog style flag; a value outside the switch falls back to
// information.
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

// The same mapping as art ids for QuestionDialog, which draws its own icon; Exclamation uses the
// warning art.
wxArtID IconArt(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return wxART_INFORMATION;
    case PromptIcon::Question: return wxART_QUESTION;
    case PromptIcon::Exclamation: return wxART_WARNING;
    case PromptIcon::Error: return wxART_ERROR;
    }
    return wxART_INFORMATION;
}

// xdg-open started for one path; it tells when xdg-open ended with an error and deletes itself
// when xdg-open ends.
class OpenerProcess : public wxProcess {
public:
    explicit OpenerProcess(std::function<void()> failed) : m_failed(std::move(failed)) {}

    void OnTerminate(int /*pid*/, int status) override
    {
        if (status != 0)
            m_failed();
        // The object was made with new in Open, so it ends its own life once the exit status has
        // been handled.
        delete this;
    }

private:
    std::function<void()> m_failed;
};

}  // namespace

void WxPrompt::Show(const std::string& text, PromptIcon icon)
{
    (void)PromptDialog(m_parent, text, "Telmora Sorvane", wxOK | IconStyle(icon))->ShowModal();
}

bool WxPrompt::AskYesNo(const std::string& text, PromptIcon icon)
{
    // Only Exclamation questions get a warning caption; every other icon keeps the console's name.
    const wxString caption = icon == PromptIcon::Exclamation ? "Warning" : "Telmora Sorvane";
    QuestionDialog question(m_parent, text, caption, IconArt(icon));
    return question.ShowModal() == wxID_YES;
}

std::unique_ptr<wxMessageDialog> PromptDialog(wxWindow* parent, const std::string& text, const wxString& caption,
                                              long style)
{
    auto dialog = std::make_unique<wxMessageDialog>(parent, wxString::FromUTF8(text), caption, style | wxCENTRE);
    // Texts of wx's catalog: GTK's own stock buttons would follow GTK's catalog, which the
    // system's locale picks.
    (void)dialog->SetOKLabel(StockText(wxID_OK));
    return dialog;
}

void WxLauncher::Open(const std::string& path)
{
    wxString searchPath;
    wxString opener;
    if (!wxGetEnv("PATH", &searchPath) || !wxFindFileInPath(&opener, searchPath, "xdg-open")) {
        ReportNotOpened(path);
        return;
    }
    // The callback captures this, so the launcher must outlive every xdg-open it started.
    auto* process = new OpenerProcess([this, path] { ReportNotOpened(path); });
    const std::string program = opener.utf8_string();
    // With an argument array, wxExecute runs the program without a shell, so spaces or shell
    // characters in the path reach xdg-open unchanged.
    const char* const argv[] = {program.c_str(), path.c_str(), nullptr};
    if (wxExecute(argv, wxEXEC_ASYNC, process) == 0) {
        delete process;  // never started, so wx never ends it
        ReportNotOpened(path);
    }
}

void WxLauncher::ReportNotOpened(const std::string& path)
{
    m_prompt.Show(PageText(string_id::kNotOpened, {path}), PromptIcon::Exclamation);
}

}  // namespace console
