// CDlgMembersImport: the single pick. The configured accounts with their members, nothing
// selected at first; OK answers the selected entry's text (an account's name, a member's
// address or a single account's destination), or the empty text when nothing is selected.
// Main (UI) thread only.
#pragma once

#include <string>

#include "console/ui/CMembersImportDialog.h"

namespace console {

class CDlgMembersImport : public CMembersImportDialog {
public:
    CDlgMembersImport(wxWindow* parent, CMemberTreeModel accounts);

    // The text OK took; read it after ShowModal gave wxID_OK.
    const std::string& Result() const { return m_result; }

    // OK: takes the selection as the result.
    bool TransferDataFromWindow() override;

private:
    std::string m_result;
};

}  // namespace console
