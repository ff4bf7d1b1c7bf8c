// CMembersImportDialog: what the two member dialogs share: the caption "Account Members
// Import", the tree of their entries on the left, room for buttons beside it, "OK" and
// "Cancel" below, laid out by sizers. It owns the entries' model. The dialogs read nothing
// but the model they are given and change no configuration. Main (UI) thread only.
#pragma once

#include <memory>

#include <wx/dialog.h>

#include "console/model/CMemberTreeModel.h"
#include "console/ui/CMemberTreeCtrl.h"

namespace console {

class CMembersImportDialog : public wxDialog {
public:
    CMemberTreeCtrl& Tree() { return *m_tree; }
    CMemberTreeModel& Model() { return *m_model; }

protected:
    CMembersImportDialog(wxWindow* parent, CMemberTreeModel model, bool checkBoxes);
    // Places the tree, `besideTree` (may be null) at its right and the OK/Cancel row.
    void LayOut(wxWindow* besideTree);

private:
    // On the heap, so the entries the tree's items point at never move.
    std::unique_ptr<CMemberTreeModel> m_model;
    CMemberTreeCtrl* m_tree;
};

}  // namespace console
