// The four archiving rows of the archiving and the log page in a settings grid: on (Yes/No),
// interval and delete mode (option lists, no typing) and the folder, rendered from an
// ArchiveSettingsRows model; an edited row is copied back into that model. The two pages word
// the rows apart, so their captions and descriptions come in as string ids.
// Main (UI) thread only.
#pragma once

#include <wx/propgrid/manager.h>

#include "console/model/ArchiveSettingsRows.h"

namespace console {

struct ArchiveRowTexts {
    int on, onHelp;
    int period, periodHelp;
    int deleteMode, deleteHelp;
    int folder, folderHelp;
};

// Appends the rows to `grid`, into `group` when it is not null.
void AppendArchiveRows(wxPropertyGridManager& grid, wxPGProperty* group, const ArchiveSettingsRows& rows,
                       const ArchiveRowTexts& texts);
// Copies the value of `row` into `rows` when it is one of the archiving rows; false otherwise.
bool ApplyArchiveRow(const wxPGProperty& row, ArchiveSettingsRows& rows);

}  // namespace console
