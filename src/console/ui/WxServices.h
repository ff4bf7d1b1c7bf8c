// The console's outside effects on the desktop: message boxes and questions through wx, files
// and folders opened with the desktop's default application (xdg-open started by wx, no shell).
// Main (UI) thread only.
#pragma once

#include <wx/msgdlg.h>
#include <wx/window.h>

#include <memory>
#include <string>

#include "console/model/ConsoleServices.h"

namespace console {

class WxPrompt : public Prompt {
public:
    explicit WxPrompt(wxWindow* parent = nullptr) : m_parent(parent) {}
    void SetParent(wxWindow* parent) { m_parent = parent; }
    void Show(const std::string& text, PromptIcon icon) override;
    bool AskYesNo(const std::string& text, PromptIcon icon) override;

private:
    wxWindow* m_parent;
};

// The message box of a prompt, its button in the console's language.
std::unique_ptr<wxMessageDialog> PromptDialog(wxWindow* parent, const std::string& text, const wxString& caption,
                                              long style);

// Hands a file, folder or address to xdg-open. When the desktop has no xdg-open, or it ends
// with an error (no program for that kind of file), `prompt` shows the path, so the user can
// open it by hand; that message may come after Open returned.
class WxLauncher : public Launcher {
public:
    explicit WxLauncher(Prompt& prompt) : m_prompt(prompt) {}
    void Open(const std::string& path) override;

private:
    void ReportNotOpened(const std::string& path);

    Prompt& m_prompt;
};

}  // namespace console
