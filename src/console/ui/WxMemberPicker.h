// WxMemberPicker: the member dialogs behind the pages' "..." rows and Browse buttons, as real
// windows over the accounts and the directory. Main (UI) thread only.
#pragma once

#include <wx/window.h>

#include "console/model/ConsoleServices.h"

class CSorvane10App;

namespace console {

class WxMemberPicker : public MemberPicker {
public:
    WxMemberPicker(wxWindow* parent, CSorvane10App& app, Prompt& prompt)
        : m_parent(parent), m_app(app), m_prompt(prompt)
    {
    }
    std::optional<std::string> PickOne() override;
    std::optional<std::vector<std::string>> PickMany(int mode) override;

private:
    wxWindow* m_parent;
    CSorvane10App& m_app;
    Prompt& m_prompt;
};

}  // namespace console
