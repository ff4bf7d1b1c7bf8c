/*
 * Takes one entry out of a list box by copying all entries, clearing the box and re-adding the
 * rest in order, so no list event fires.
 */
#include "console/model/ListBoxItems.h"

#include <string>
#include <vector>

#include "console/model/EditableListModel.h"
#include "platform/Invariant.h"

namespace console {

void DropItem(EditableListModel& box, int index)
{
    INVARIANT(index >= 0 && index < box.Count());
    std::vector<std::string> kept = box.Entries();
    kept.erase(kept.begin() + index);
    box.RemoveAllItems();
    for (std::string& text : kept)
        box.AddItem(std::move(text));
}

}  // namespace console
