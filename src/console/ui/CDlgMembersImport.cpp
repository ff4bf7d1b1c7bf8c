/*
 * Builds the single-pick tree dialog with no extra button. On OK it keeps the selected entry's
 * text as the result.
 */
#include "console/ui/CDlgMembersImport.h"

namespace console {

CDlgMembersImport::CDlgMembersImport(wxWindow* parent, CMemberTreeModel accounts)
    : CMembersImportDialog(parent, std::move(accounts), false)
{
    LayOut(nullptr);
}

bool CDlgMembersImport::TransferDataFromWindow()
{
    const MemberEntry* entry = Tree().EntryOf(Tree().GetSelection());
    m_result = entry != nullptr ? entry->text : std::string();
    return true;
}

}  // namespace console
