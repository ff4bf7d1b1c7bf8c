#include "console/ui/WxMemberPicker.h"

#include <wx/utils.h>

#include "app/CSorvane10App.h"
#include "console/model/MemberImportTrees.h"
#include "console/ui/CDlgMembersImport.h"
#include "console/ui/CDlgMultiMembersImport.h"

namespace console {

namespace {

// A message during the directory lookup is shown with the normal cursor over its box.
class NotBusyPrompt : public Prompt {
public:
    explicit NotBusyPrompt(Prompt& prompt) : m_prompt(prompt) {}
    void Show(const std::string& text, PromptIcon icon) override
    {
        wxBusyCursorSuspender normal;
        m_prompt.Show(text, icon);
    }
    bool AskYesNo(const std::string& text, PromptIcon icon) override
    {
        wxBusyCursorSuspender normal;
        return m_prompt.AskYesNo(text, icon);
    }

private:
    Prompt& m_prompt;
};

}  // namespace

std::optional<std::string> WxMemberPicker::PickOne()
{
    CDlgMembersImport dialog(m_parent, CMemberTreeModel::FromAccounts(m_app.m_config));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.Result();
}

std::optional<std::vector<std::string>> WxMemberPicker::PickMany(int mode)
{
    CMemberTreeModel entries;
    {
        // The directory is asked before the dialog shows; it may take up to its time-out.
        wxBusyCursor busy;
        NotBusyPrompt prompt(m_prompt);
        entries = MultiPickTree(mode, m_app.m_config, m_app.m_logging, DirectorySettingsOf(m_app.m_config), prompt);
    }
    CDlgMultiMembersImport dialog(m_parent, std::move(entries));
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.Result();
}

}  // namespace console
