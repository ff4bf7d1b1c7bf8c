// Corrections a page makes to the entries of its list box after an event: an entry the page
// refused is taken out again. The list box has no removal without an event (that is the
// user's Delete), so the entries are put back without the refused one, silently.
// Main (UI) thread only.
#pragma once

namespace console {

class EditableListModel;

// Removes entry `index` (which must exist) without telling the page; the selection is cleared.
void DropItem(EditableListModel& box, int index);

}  // namespace console
