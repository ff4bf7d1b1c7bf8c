// CDlgMultiMembersImport: the multiple pick. Its entries (the accounts with their members, or
// the directory's users; the caller builds them for the mode) have check boxes; "Select all"
// gives every entry the opposite of the first entry's state; OK answers the checked texts in
// tree order (each top-level entry, then its children), whatever is scrolled out of view or
// collapsed. Main (UI) thread only.
#pragma once

#include <string>
#include <vector>

#include <wx/button.h>

#include "console/ui/CMembersImportDialog.h"

namespace console {

class CDlgMultiMembersImport : public CMembersImportDialog {
public:
    CDlgMultiMembersImport(wxWindow* parent, CMemberTreeModel entries);

    void OnSelectAll();
    wxButton& SelectAllButton() { return *m_selectAll; }
    // The texts OK took; read them after ShowModal gave wxID_OK.
    const std::vector<std::string>& Result() const { return m_result; }

    bool TransferDataFromWindow() override;

private:
    wxButton* m_selectAll;
    std::vector<std::string> m_result;
};

}  // namespace console
