// The console's outside effects on the desktop: message boxes and questions through wx, files
// and folders opened with the desktop's default application (xdg-open through wx, no shell).
// Main (UI) thread only.
#pragma once

#include <wx/window.h>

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

class WxLauncher : public Launcher {
public:
    void Open(const std::string& path) override;
};

}  // namespace console
